#include "runtime/batch.hpp"

#include <exception>

#include "runtime/message.hpp"
#include "runtime/units.hpp"

namespace rt {

int run_batch(void (*body)()) {
  units::set_screen_line_buffered();
  int status = 0;
  try {
    body();
    units::close_files();
  } catch (const Stop& s) {
    status = s.status;
  } catch (const std::exception& e) {
    try {
      fatal({"Internal error:", e.what()});
    } catch (const Stop& s) {
      status = s.status;
    }
  }
  if (!units::close_all() && status == 0) status = 1;
  if (status != 0) units::remove_created_files();
  return status;
}

}  // namespace rt
