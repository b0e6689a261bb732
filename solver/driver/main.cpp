#include "solver/driver/driver.hpp"

int main() { return tharsil::run_program(); }
