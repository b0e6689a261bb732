#include "solver/driver/globals.hpp"

namespace tharsil {

std::string pad(std::string_view s, std::size_t n) {
  std::string out(s.substr(0, std::min(s.size(), n)));
  out.resize(n, ' ');
  return out;
}

void set_card(int k, std::string_view text) { CARD_LIST.at(static_cast<std::size_t>(k)) = pad(text); }

const std::string& card(int k) { return CARD_LIST.at(static_cast<std::size_t>(k)); }

void reset_globals() {
  C = Control{};
  U = UnitWords{};
  for (auto& r : CARD_LIST) r = std::string(CARD_LEN, ' ');
  IADR.clear();
}

}  // namespace tharsil
