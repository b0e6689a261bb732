#include "solver/compressible/family/node_dump.hpp"

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/compressible/family/family.hpp"
#include "solver/compressible/flow_state.hpp"
#include "solver/element/workspace.hpp"

namespace tharsil {

void node_dump(const NodeDump& d) {
  static const rt::Format nod("(1X,'nod=',8(I6,1X))");
  static const rt::Format ibn("(1X,'ibn=',8(I6,1X))");
  static const rt::Format ino("(1X,'ino=',I6,' im=',I6,' nfaelm=',I6,' vol=',E12.6,' aj=',E12.6)");
  static const rt::Format bj("(1X,'bj =',E12.6,' cj =',E12.6,' dj =',E12.6)");
  static const rt::Format bkk("(1X,'bkk=',E12.6,' ckk=',E12.6,' dkk=',E12.6)");
  static const rt::Format w1m("(1X,'w1m=',5(E12.6,1X))");
  static const rt::Format exm("(1X,'exm=',5(E12.6,1X))");
  static const rt::Format fem("(1X,'fem= ',5(E12.6,1X))");
  static const rt::Format f2("(1X,'f2=',E12.6,' f3=',E12.6,' f4=',E12.6)");
  static const rt::Format fdm("(1X,'fdm=',5(E12.6,1X))");
  static const rt::Format sum("(1X,'sumb=',E12.6,' sumc=',E12.6,' sumd=',E12.6)");
  const PgasArrays& a = *d.a;
  const int32_t npe = C.NPE, idef = C.IDEF, km = C.KMIDEF;
  rt::Items nodes, flags, ea, fl, cn, fd;
  for (int k = 1; k <= npe; ++k) {
    const int32_t m = gas::node_of(a.node_list, d.p, k);
    nodes.add(m);
    flags.add(a.ibn[static_cast<std::size_t>(m - 1)]);
  }
  const double* R = a.res.data() + int64_t(d.n - 1) * km;
  for (int k = 0; k < idef; ++k) {
    ea.add(d.EA[k]);
    fl.add(d.F[k]);
    cn.add(d.Cn[k]);
    fd.add(R[k]);
  }
  rt::say(rt::list_text({" "}));
  rt::say(nod, nodes.span());
  rt::say(ibn, flags.span());
  rt::say(ino, {d.n, EW.IM, C.NPSIDE, EW.VOLUME, EW.A1J(d.i)});
  rt::say(bj, {d.g[0], d.g[1], d.g[2]});
  rt::say(bkk, {d.w[0], d.w[1], d.w[2]});
  rt::say(w1m, ea.span());
  rt::say(exm, fl.span());
  rt::say(fem, cn.span());
  rt::say(f2, {d.f2, d.f3, d.f4});
  rt::say(fdm, fd.span());
  d.sums[0] += d.g[0] - d.w[0];
  d.sums[1] += d.g[1] - d.w[1];
  d.sums[2] += d.g[2] - d.w[2];
  rt::say(sum, {d.sums[0], d.sums[1], d.sums[2]});
}

}  // namespace tharsil
