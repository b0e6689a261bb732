// The solver's shared state: the control values set by the deck reader, the
// card list, the unit words and the pointer table of the running family.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/run_state.hpp"

namespace tharsil {

// Single-precision constants widened to double, as the stored results use them.
constexpr double sp(float v) { return static_cast<double>(v); }

// Global control values under their deck names.  Defaults are the values at
// program load; SET_DEFAULTS and the section starts assign theirs on top.
struct Control {
  // --- run driver ---
  int32_t MAXWORDS = 400000000;
  int32_t TSTART = 0;  // seconds since midnight at the start of the run
  int32_t NCARD = 50;
  int32_t ICARD1 = 51;
  int32_t LENIWK = 10000, LENRWK = 10000, LENCWK = 100, LTPIWK = 100, LTPRWK = 25000;
  int32_t IFACEM = 0, IFACER = 0;
  // storage counters, words
  int32_t MEMUSE = 0, MEMBC = 0, MEMSHP = 0, MEMINP = 0, MEMRES = 0;
  std::array<int32_t, 10> MEMSP{};
  int32_t ITRACE = 0;  // trace level of the line splitter and print section

  // --- execution section ---
  int32_t ITYPE = 2, IDIM = 2, IAXIAL = 0, ITYPGE = 1, MONO = 2, IFRAC = 0;
  int32_t Jwave = 3, NART = 6, NPOWER = 1, ITLOCA = 0, IREST = 0, IRESSH = 0;
  int32_t IENTH = 0, IVSCO = 0, Iupwin = 0, MEMORY = 0, ISAVSH = 0, ISAVNM = 0;
  int32_t ISTEAD = 0, ILIFT = 0, IPRESF = 0, IWALL = 0, IADPRT = 0;
  std::array<int32_t, 3> IPARA{};
  int32_t IARPL = 0, IECHEL = 0, IECHND = 0, IMESHG = 0, MESHKD = 0, IROTA = 0;
  int32_t ICHEM = 0, ISTATE = 1, IUNIT = 0, Kduff = 0, Kmix = 1, Kenduf = 0;
  int32_t Nspecs = 0, KREACT = 0;  // species of the mechanism; 1 when it has reactions
  int32_t IBURN = 0, ILAGR = 0, ISMODE = 0, ISOUR = 1, ICNVEC = 1, IHEAT = 0;
  int32_t ICOLL = 2, IPOSTF = 0, LIMYEE = 0, ITURB = 0, IFLUX = 0, ITKNE = 0;
  int32_t ITMOD = 0, MACF = 0, ITIMR = 1, PRD1 = 1, PRD2 = 1, SINK = 1;
  int32_t IWALFN = 1, IWING = 0, NDOUB = 2, IFRIC = 0, IELMAT = 1, icheck = 0;
  double DTALLOW = 1.5;
  int32_t IDEF = 0, NDIM1 = 0, ISPIE = 0, KMIDEF = 0, JFAST = 0;

  // --- defaults set before the deck is read ---
  double TC1 = 0, TC2 = 0, GAM = 0, CFL = 0, VISC = 0, SCALAR = 0, CV = 0, CP = 0;
  double GRAV = 0, Q1ST = 0, Q2ND = 0, ESION = 0, FMACH = 0, Alpha = 0;
  double Refl = 0, Refu = 0, Redn = 0, Repr = 0, Reft = 0, RESIDUE = 0, Renold = 0;
  int32_t ITER = 0, NPRINT = 0, Nfar = 0;
  int32_t NPERI = 0, NPERG = 0, NMATP = 0, NSOLP = 0;
  std::array<int32_t, 2> NSURF{};
  int32_t IPERTU = 0;

  // --- mesh generation ---
  int32_t IGEOF = 0;  // 1 while the generated mesh deck is open on unit 22

  // --- element-type section ---
  int32_t MAXNPE = 0;  // largest node count of the declared element kinds
  int32_t NPE = 0;     // node count of the last element-type line

  // --- element library ---
  int32_t NEMOPT = 0;  // element whose Jacobian data the 4-node tetrahedron always prints

  // --- flow-control section ---  (NEMOPT above is also its key nem)
  double DT = 0, BETA = 0, TIMLIM = 0, Rarea = 0;
  double ENTREF = 0, Prndtl = 0, REFK = 0, REFE = 0;
  int32_t ISIMPL = 0, TIMMOD = 0, NODOPT = 0;

  // --- property section ---
  double CONDUT = 0, OMEGA = 0, DLAMDA = 0, DLOW = 0, DUPR = 0;
  double GLX = 0, GLY = 0, GLZ = 0, GBETA = 0, TEMB = 0, XNO = 0;
  double DENP = 0, DREF = 0, REFCON = 0, PARCPC = 0, ECH = 0, STOICH = 0, RFRC = 0;
  double CKX = 0, CKY = 0, CKZ = 0;
  double CVIS = 0, TURKSK = 0, TURKSE = 0, CE1 = 0, CE2 = 0, CE3 = 0, CF2 = 0;
  double CMT1 = 0, CMT2 = 0, TU = 0, PRNDTT = 0;
  int32_t NKTE = 0, LOFRNT = 0, NIX = 0, NIY = 0;
  std::array<double, 21> USERV{};  // user parameters 1..20 (index 0 unused)

  // --- print-control section ---
  int32_t JPLOT = 0;  // x-y plot request lines
  int32_t NPVAR = 0;  // 17 once a print word named no print variable

  // --- mesh sections (elements, nodes, faces, surfaces) ---
  int32_t NEM = 0, NEM2 = 0, NEM3 = 0, NEM4 = 0;  // elements; block offsets of ELEM_TABLE
  int32_t NEMAX = 0;                              // largest element number
  int32_t NCONN = 0;                              // length of the connectivity list (sum of NPE)
  int64_t MEMTOL = 0;                             // SHPREC words of all elements
  int32_t NTOL = 0;                               // longest SHPREC record
  int32_t INODE = 0, NOMAX = 0;                   // nodes; largest node number
  double XMAX = 0, YMAX = 0, ZMAX = 0, XMIN = 0, YMIN = 0, ZMIN = 0;  // coordinate extents
  int32_t NFACE = 0, NLNREC = 0;  // boundary faces; face group lines
  // The surface counters isurft and nsftot are the two words of NSURF.

  // --- initial- and boundary-condition sections ---
  int32_t NXINI = 0;   // initial-value records
  int32_t NBCREC = 0;  // records in "bcds.tmp"
  int32_t IBCD = 0;    // 1 once a boundary condition gives a normal component

  // --- mesh read-back: faces and boundary conditions ---
  int32_t IFACEF = 0;  // 1 when a face group integrates loads or fluxes (kinds 2..9)
  int32_t IBCFX2 = 0;  // 1 when a compressible run fixes a wall temperature
  int32_t IBCFIX = 0;  // 1 when a compressible run fixes a wall heat flux

  // --- chemistry input sections ---
  int32_t NCKXI = 0;  // species initial-value lines of the last such section
  int32_t NCKBC = 0;  // records in "bcdkmi.tmp"

  // --- solver-family input sections ---
  int32_t NPLANE = 0;                      // cross-section planes
  int32_t NTWOX = 0, NPART = 0;            // particle groups; estimated particle count
  int32_t IPRAD = 0, IPDEN = 0, IPCP = 0;  // groups give radius, material density, specific heat
  int32_t NCOMP = 0;                       // components in "part.tmp"
  int32_t LMATP = 0;                       // values per material group: IDIM + 3
  int32_t NTRAC = 0, NTRGRP = 0;           // estimated traced particles; traced groups
  // Conical sweep: NIX is also NTH, NIY is IHALF and NKTE is KDGRE.
  double RATIO = 0;              // radius in the x-z plane over the x-y plane
  int32_t NPARAM = 0, MLOC = 0;  // wing-surface parameter; 2nd and 3rd wing location

  // --- per-step solution check and x-y plots ---
  double DRMAX = 0, QMAX = 0, RL2NRM = 0, RESMAX = 0;  // step measures
  int32_t NODRMX = 0, NODL2 = 0;                       // internal nodes of DRMAX and QMAX
  double Zloc = 0;  // z of the current cross-section plane of the conical marching

  // --- mesh topology and boundary data ---
  int32_t NFRNOD = 0, NBCNOD = 0;  // far-field and wall nodes flagged by BND_FLAGS
  int32_t NFOD = 0, NBOD = 0;      // the same, counted while the node lists are built
  int32_t NPSIDE = 0;              // packed wall sides of the element in hand
  int32_t ISIDEF = 0;              // 1 when ON_FLAGSIDE found a fully flagged side
  int32_t LNOD = 0;                // node named in the element-normal trace
  double Factor = 0;               // xy factor of the current conical cross-section plane

  // --- coefficient store ---
  int32_t NSTOR = 0;   // storage mode: 0 in WORK, 1 streamed through the s9 file, 2 recomputed
  int64_t NSHPBF = 0;  // doubles in the block buffer of mode 1 (a whole multiple of NTOL)
  int64_t NCON = 0;    // doubles reserved for the store (MEMTOL in mode 0, NSHPBF in mode 1)

  // --- surface loads ---
  int32_t NDT = 0;                   // step counter of the running time loop (1 at the first step)
  double CDX = 0, CDY = 0, CDZ = 0;  // pressure-force sums
  double FORCEX = 0, FORCEY = 0, FORCEZ = 0;  // momentum-flux sums
  std::array<double, 3> CPCENT{};             // centres of pressure

  // --- compressible kernels ---
  double VOLEL = 0;  // volume of the element in hand, set before the residual node loop
  double DTEL = 0;   // dissipation factor of the node in hand (one-switch and scalar methods)
  double PWAL = 0;   // pressure of the state of the last Euler flux

  // --- perfect-gas family ---
  int32_t NLAST = 0;  // entries of IADR in use (35 after the layout, 37 after the node lists)
  int64_t LOFR = 0, LOBC = 0;  // WORK words of the far-field and wall node lists
  int64_t NEQT = 0;            // IDEF * INODE
  int32_t NPREC = 0;           // words of a particle record
  int32_t IRETRY = 0;          // 1 when the positivity guard cut the step of this attempt
  int32_t ICHKU = 0;           // unit of "net.txt"

  // --- k-epsilon perfect-gas runs ---
  double VISMAX = 0;  // largest eddy viscosity of the step
};

// Each thread has its own copy: the threaded loops of a step start their
// workers from the master's values (a plain copy; Control holds no pointer).
inline thread_local constinit Control C;

// The run's texts.
struct RunTexts {
  std::string VERTXT;   // 80-character version text
  std::string INSTDIR;  // 80-character installation directory
  std::string RUNDATE;  // dd-Mon-yy
};
inline RunTexts RUN;

// Fixed unit numbers of a run, set by SOLV_DRIVER.
struct UnitWords {
  int32_t IKEY = 5, IOUT = 6, ILOG = 10;
  int32_t IUPRE = 11, IUMAC = 12, IUCPP = 13, IUDNT = 14;
  int32_t IUUX = 15, IUVY = 16, IUWZ = 17, IUTMP = 18, IQRES = 19;
  int32_t IRESU = 20, ILINTU = 21, IGEOU = 22, IBCDU = 23, INP = 24, ISLARU = 25;
  int32_t IRSTU = 26;
  std::array<int32_t, 2> ISHPU{27, 28};
  int32_t ISECT = 29, IFRNT = 30, ICONU = 31, ICKSCR = 34, ICKOUT = 35, LINKKN = 36;
  int32_t ITPOUT = 37, LINKTP = 38, ITRDAT = 39, ICKBC = 40, IQTER = 41, IPLOTU = 42;
  int32_t NRESF = 0;  // unit of "pl.res"
  // --- print-control section: units of the particle and coordinate print
  // files, taken from the next-free counter when opened (0 before) ---
  int32_t IUPCON = 0, IUUP = 0, IUVP = 0, IUWP = 0, IUTP = 0, IURADI = 0, IURAD = 0;
  // --- component section: unit of "part.tmp" (0 before) ---
  int32_t ICOMPU = 0;
};

inline UnitWords U;

// CARD_LIST: records 1..127 of 80 blank-padded characters; record 0 unused.
inline constexpr int CARD_RECORDS = 127;
inline constexpr int CARD_LEN = 80;
inline std::array<std::string, CARD_RECORDS + 1> CARD_LIST = [] {
  std::array<std::string, CARD_RECORDS + 1> a;
  for (auto& r : a) r.assign(CARD_LEN, ' ');
  return a;
}();

// The text cut or blank-padded to n characters.
std::string pad(std::string_view s, std::size_t n = CARD_LEN);
void set_card(int k, std::string_view text);
const std::string& card(int k);

// The size of a bulk section's block in the section file, kept in its card
// record behind the name: records in columns 9-20 and lines in columns 21-32
// (I12 each).  The replay compares columns 1-4 only.  -1 when not given.
struct CardCount {
  int64_t records = -1;
  int64_t lines = -1;
};
void set_card_count(int k, int64_t records, int64_t lines);
CardCount card_count(int k);

// Pointer table of the running family: start offsets in WORK.
inline std::vector<int64_t> IADR;
// IADR(k) with the layouts' numbering from 1.
inline int64_t& iadr(int k) { return IADR.at(static_cast<std::size_t>(k - 1)); }

// C, U, CARD_LIST and IADR back to their program-load values.
void reset_globals();
inline const rt::RunStateReset reset_globals_state{reset_globals};

}  // namespace tharsil
