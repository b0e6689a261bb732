// The writer of the transport linking file "tranlink": header, sizes, and
// the species parameters with every fit in one data record.
#include "solver/chemistry/records.hpp"
#include "solver/chemistry/transport_fit.hpp"
#include "solver/chemistry/transport_library.hpp"

namespace chem {

void write_tranlink(const TransportFit& f, bool error, int unit) {
  const int32_t K = f.KK, L = error ? 0 : f.TF_NLITE;
  const auto k = static_cast<std::size_t>(K), l = static_cast<std::size_t>(L);
  rt::units::rewind(unit);
  Record().text16("1.9").text16("DOUBLE").logical(error).write(unit);
  Record()
      .i4(static_cast<int32_t>(trn_int_length(K, L)))
      .i4(static_cast<int32_t>(trn_real_length(K, L)))
      .i4(TF_NCOEF)
      .i4(K)
      .i4(L)
      .write(unit);
  Record data;
  data.r8(f.PATM);
  for (std::size_t s = 0; s < k; ++s)
    data.r8(f.TF_WT[s])
        .r8(f.TF_EPS[s])
        .r8(f.TF_SIG[s])
        .r8(f.TF_DIP[s])
        .r8(f.TF_POL[s])
        .r8(f.TF_ZROT[s])
        .i4(f.TF_GEOM[s]);
  // Without fits (a flagged file) the tables hold zeros.
  for (double c : f.TF_COND) data.r8(c);
  for (double c : f.TF_VISC) data.r8(c);
  for (double c : f.TF_DIFF) data.r8(c);
  for (std::size_t n = 0; n < l; ++n) data.i4(f.TF_LITE[n]);
  for (std::size_t n = 0; n < TF_NCOEF * k * l; ++n) data.r8(f.TF_TDIF[n]);
  data.write(unit);
  rt::units::rewind(unit);
}

}  // namespace chem
