// Result-file names derived from the run name, and the card names of the bulk
// sections in the card list.
#include <string>
#include <string_view>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/driver/deck.hpp"
#include "solver/driver/print_section.hpp"

namespace tharsil {

namespace {

struct ResultName {
  int record;
  const char* prefix;
};

constexpr ResultName kResultNames[] = {
    {3, "s8"},   {4, "s9"},    {5, "data"},  {6, "out"},   {7, "mach"}, {8, "cp"},
    {9, "pres"}, {10, "dnst"}, {12, "frt"},  {13, "pl"},   {14, "ux"},  {15, "vy"},
    {16, "wz"},  {17, "temp"}, {18, "vel"},  {19, "pcon"}, {20, "up"},  {21, "vp"},
    {22, "wp"},  {23, "tp"},   {24, "radi"}, {27, "xy"},
};

}  // namespace

void RESULT_NAMES() {
  static const rt::Format a80("(1X,A80)");
  rt::say(a80, {card(1), card(2)});

  // Base name: after the last "/" and before the first blank of the run name.
  const std::string& r = card(2);
  const std::size_t slash = r.rfind('/');
  const std::size_t p = slash == std::string::npos ? 0 : slash + 1;  // 0-based start of the base
  const std::size_t f = r.find(' ');
  const std::string base = (f == std::string::npos || f <= p) ? std::string() : r.substr(p, f - p);

  for (const auto& n : kResultNames) set_card(n.record, std::string(n.prefix) + "." + base);
  set_card(11, "");
  set_card(2, "." + base);

  using rt::units::Form;
  rt::units::open(U.ISHPU[0], trim_right(card(4)), Form::Binary);
  rt::units::open(U.IRESU, trim_right(card(13)), Form::Formatted);
  rt::units::set_scratch(U.IRESU);  // gone when the run ends, however it ends
  U.NRESF = rt::units::next_free();
  rt::units::open(U.NRESF, "pl.res", Form::Formatted);
}

void DROP_UNUSED_RESULT_FILES() {
  // the copy of the deck's x-y requests
  rt::units::delete_if_open(U.IPLOTU);
  // A run that writes no node results (reacting, two-phase, grid, a deck
  // that solves nothing) leaves no empty "pl.res", nor an x-y print file it
  // never wrote to; one from an earlier run stays as it was.
  rt::units::drop_if_unwritten(U.NRESF);
  DROP_UNWRITTEN_PRINT_FILES();
}

}  // namespace tharsil
