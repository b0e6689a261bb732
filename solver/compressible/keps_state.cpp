#include "solver/compressible/keps_state.hpp"

#include <string>

#include "runtime/message.hpp"

namespace tharsil::keps {

void require_turbulent_rows() {
  const int32_t idef = C.IDEF, kmidef = C.KMIDEF;
  if (idef < 3 || idef > MAXDEF || kmidef < idef + 2)
    rt::fatal({"The k-epsilon kernels need node rows of the flow values followed by",
               "rho k and rho epsilon, but IDEF = " + std::to_string(idef) +
                   " and KMIDEF = " + std::to_string(kmidef) + "."});
}

void decode_element(std::span<const double> U, std::span<const int32_t> list, int32_t s, int npe,
                    ElemFlow& f) {
  with_turbulent_rows([&](auto nv) { decode<decltype(nv)::value>(U, list, s, npe, f); });
}

void missing_slot(const char* kernel, int slot) {
  rt::fatal(std::string(kernel) + " of element " + std::to_string(EW.IM) +
            ": element matrix slot " + std::to_string(slot) + " was not supplied.");
}

}  // namespace tharsil::keps
