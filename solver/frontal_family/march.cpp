// The time loop of the frontal families.
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/platform.hpp"
#include "solver/common/globals.hpp"
#include "solver/frontal_family/frontal_family.hpp"

namespace tharsil {

void frontal_march(const FrontalLoop& loop) {
  rt::first_step();
  bool stopping = false;
  int32_t next_out = 1;
  for (C.NDT = 1; !loop.counted || C.NDT <= C.ITER; ++C.NDT) {
    if (loop.step()) break;
    stopping = rt::stop_signal() != 0;
    if (!stopping && C.NPRINT > 0 && C.NDT == C.NPRINT * next_out) {
      loop.output(C.NDT == C.ITER);
      ++next_out;
    }
    if (stopping || (!loop.counted && C.NDT >= C.ITER)) break;
  }
  const int32_t last = C.NDT;  // the finish may count its own solves
  loop.finish();
  if (stopping) rt::stopped_after_step(last);
}

void frontal_step_table(int32_t qmax_node) {
  static const rt::Format head(
      "(1X,'STEPS  ERP         LEP   ERU       LOU   ERV',7X,'LOV     RESIDUE')");
  static const rt::Format line("(1X,I5,1X,E10.4,1X,I5,1X,E10.4,1X,I5,1X,E10.4,1X,I5,1X,E10.4)");
  const std::string h = rt::format_text(head, {});
  const std::string l = rt::format_text(
      line, {C.NDT, C.DRMAX, C.NODRMX, C.QMAX, qmax_node, C.RL2NRM, C.NODL2, C.RESMAX});
  rt::say_screen(h);
  rt::say_screen(l);
  rt::say_log(h);
  rt::say_log(l);
}

void frontal_banner(std::initializer_list<const char*> lines) {
  for (const char* l : lines) rt::say_screen(rt::list_text({l}));
  for (const char* l : lines) rt::say_log(rt::list_text({l}));
}

}  // namespace tharsil
