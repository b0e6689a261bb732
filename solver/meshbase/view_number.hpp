// The number forms of Gmsh view records: every coordinate and value stands in
// a 13-column field with five digits, E13.5 (0.12500E+01) or, for the
// per-species views, ES13.5 (1.25000E+00).
#pragma once
#include <string>
#include <string_view>

#include "runtime/format.hpp"

namespace tharsil::post {

enum class NumberForm { E, ES };

inline constexpr int NUMBER_WIDTH = 13;

// The format interpreter writes an exponent of three digits in place of the
// letter ("  0.12500+100"), which Gmsh reads as the sum 0.125 + 100.  Puts the
// letter back into the 13-column field that starts at `field`, giving up one
// leading blank (" 0.12500E+100", "-0.12500E+100").  A field that has its
// letter, asterisks or the text of a value that is not finite is left alone.
void restore_exponent_letter(char* field);

// The field of the form, parsed at the first call (which allocates: make it
// on the calling thread before records are made in others).
const rt::Field& view_field(NumberForm form);
// Appends x to the record in its field of the form, the letter restored.
void put_view_number(rt::Record& rec, double x, NumberForm form);

// One number in its field, as a record writes it.
std::string view_number(double x, NumberForm form);

}  // namespace tharsil::post
