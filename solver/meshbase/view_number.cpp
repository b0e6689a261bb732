#include "solver/meshbase/view_number.hpp"

#include "runtime/format.hpp"

namespace tharsil::post {

void restore_exponent_letter(char* f) {
  // Both forms put the mantissa's last digit in column 9 and, with a
  // two-digit exponent, the letter in column 10.
  const bool sign = f[9] == '+' || f[9] == '-';
  const bool digit = f[8] >= '0' && f[8] <= '9';
  if (!sign || !digit || f[0] != ' ') return;
  for (int c = 0; c < 8; ++c) f[c] = f[c + 1];
  f[8] = 'E';
}

const rt::Field& view_field(NumberForm form) {
  static const rt::Field e("E13.5"), es("ES13.5");
  return form == NumberForm::ES ? es : e;
}

void put_view_number(rt::Record& rec, double x, NumberForm form) {
  restore_exponent_letter(rec.put(view_field(form), x));
}

std::string view_number(double x, NumberForm form) {
  rt::Record rec;
  put_view_number(rec, x, form);
  return std::string(rec.view());
}

}  // namespace tharsil::post
