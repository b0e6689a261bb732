// The control values of a run, one struct per deck section (each with its
// defaults, set again by that section's reader) and the run state of the
// families.  `Control` joins them so that every value reads as C.NAME.
#pragma once
#include <array>
#include <cstdint>

namespace tharsil {

// Problem type, key anal of the execution section.
enum class Problem : int32_t {
  incompressible = 1,  // inco
  compressible = 2,    // comp
  scalar = 3,          // scal: nothing is solved
  heat = 4,            // heat conduction
  inco_heat = 5,       // inhe: incompressible flow with heat transfer
  slar = 6,            // compressible flow on a stacked (slab) mesh
  user = 7,            // user equations
  grid = 8,            // grid smoothing
  mesh = 9,            // mesh only: the run converts and stops
  potential = 10,      // pote: nothing is solved
};

// Method, key meth.  Its words depend on the problem type in force when the
// line is read, so one code names different methods in different families.
enum class Method : int32_t {
  // compressible
  bes = 1,           // bes
  gas = 2,           // gas: one switch per node, nodal length scales
  res = 3,           // res: the averaged sound speed
  nod = 4,           // one dissipation switch per node
  wav = 5,           // Jwave wave switches
  conical = 6,       // con, fco: conical marching, one switch per node
  wing_conical = 7,  // wco: conical marching, Jwave switches
  // incompressible (art and fra share a code; IFRAC tells them apart)
  art = 2,  // explicit: artificial compressibility or fractional step
  pen = 3,  // implicit penalty, reduced integration
  mix = 5,  // implicit mixed pressure-velocity
  con = 7,  // implicit penalty, consistent integration
  // grid
  lap = 1,  // Laplace smoothing
  ort = 2,  // orthogonal smoothing
  gen = 3,  // general smoothing
};

// Flow state, keys reac/chem and soli.
enum class FlowState : int32_t {
  perfect_gas = 1,
  reacting = 2,   // chemically reacting gas mixture
  two_phase = 3,  // gas with solid particles (Eulerian or Lagrangian)
};

// The code as it is printed and written into result and restart files.
template <class E>
constexpr int32_t code(E e) {
  return static_cast<int32_t>(e);
}

// Words fixed by the run driver before the deck is read.
struct DriverWords {
  int32_t MAXWORDS = 400000000;  // words of the work array (key blan of *exec)
  int32_t NCARD = 50;            // last CARD_LIST record in use
  int32_t ICARD1 = 51;           // first record of the mesh cards
  // Chemistry work lengths: gas-phase integers, reals and names; transport
  // integers and reals (CHEM_LIBINIT sets them to what the files need).
  int32_t LENIWK = 10000, LENRWK = 10000, LENCWK = 100, LTPIWK = 100, LTPRWK = 25000;
  int32_t IFACEM = 0;  // face switch of the boundary normals (cleared there)
  int32_t IFACER = 0;  // 1 when a face group of kind 10 was read back (wall no-slip)
};

// The run's clock and storage counters (words), printed at its end.
struct RunCounters {
  int32_t TSTART = 0;  // seconds since midnight at the start of the run
  int32_t MEMUSE = 0;  // words of WORK in use
  int32_t MEMBC = 0;   // disk words of the boundary conditions
  int32_t MEMSHP = 0;  // disk words of the shape-function records
  int32_t MEMINP = 0;  // disk words of the input data
  int32_t MEMRES = 0;  // disk words of the results
  std::array<int32_t, 10> MEMSP{};  // disk words of the families' own files
  int32_t ITRACE = 0;               // trace level of the line splitter and print section
};

// Execution section (*exec): every value here is set back to its default
// when a section starts.  The comment names the key.
struct ExecValues {
  Problem ITYPE = Problem::compressible;  // anal, solv
  int32_t IDIM = 2;                       // dime: space dimension 1, 2 or 3
  int32_t ITYPGE = 1;                     // type: 1 cylindrical, 2 spherical symmetry
  Method MONO = Method::gas;              // meth
  int32_t IFRAC = 0;                      // 1 for the fractional-step method (meth = fra)
  int32_t Jwave = 3;                      // jwav: wave switches of the wave methods
  int32_t NART = 6;                       // arti: variable the switch is taken from
  int32_t NPOWER = 1;                     // npow of *flcn
  int32_t ITLOCA = 0;                     // loco: 1 local time steps
  int32_t IREST = 0;                      // rest: 1 restart from the node solution
  int32_t IRESSH = 0;                     // rest: 1 restart from the element records
  int32_t IENTH = 0;                      // enth: 1 total-enthalpy form
  int32_t IVSCO = 0;                      // visc: 1 viscous
  int32_t Iupwin = 0;                     // upwi: 1 upwind dissipation
  int32_t MEMORY = 0;                     // memo: 0 store in memory, 1 on disk, 2 recompute
  int32_t ISAVSH = 0;                     // save shap: 1 keep the shape-function records
  int32_t ISAVNM = 0;                     // save norm: 1 keep the boundary normals
  int32_t ISTEAD = 0;                     // stea: 1 steady run
  int32_t ILIFT = 0;                      // lift: 1 forces, 2 forces and mass flux
  int32_t IPRESF = 0;                     // pres: 1 pressure file
  int32_t IWALL = 0;                      // wall: 1 wall results
  int32_t IADPRT = 0;                     // addre: 1 prints the work-array layout
  std::array<int32_t, 3> IPARA{};         // para: 1, 2, 3 for the x, y, z directions given
  int32_t IARPL = 0;                      // arpl: 1 prints the arrays
  int32_t IECHEL = 0;                     // nem: 1 echoes the elements
  int32_t IECHND = 0;                     // node: 1 echoes the nodes
  int32_t IMESHG = 0;                     // conv, tria, rota: 1 the run converts a mesh
  int32_t IROTA = 0;                      // rota: copies of the revolved mesh
  int32_t ICHEM = 0;                      // reac, chem: 1 chemistry on
  FlowState ISTATE = FlowState::perfect_gas;  // reac/chem (reacting), soli (two-phase)
  int32_t IUNIT = 0;                          // unit: 1 SI units
  int32_t Kduff = 0;                          // diff: 1 species diffusion
  int32_t Kmix = 1;                           // mixi: 1 mixture-averaged transport
  int32_t Kenduf = 0;                         // endu: 1 enthalpy diffusion
  int32_t IBURN = 0;                          // burn: 1 burning particles (one more unknown)
  int32_t ILAGR = 0;                          // soli = la: 1 Lagrangian particles
  int32_t ISMODE = 0;                         // grid: 1 stacked, conical or generated mesh
  int32_t ISOUR = 1;                          // sour: 0 no particle source terms
  int32_t ICNVEC = 1;                         // cnve: 0 no convection
  int32_t IHEAT = 0;                          // heat: 1 heat transfer of the particles
  int32_t ICOLL = 2;                          // coll: 1 stick, 2 tangent, 3 reflect, 4 remove
  int32_t IPOSTF = 0;                         // post: 1 post-processing file
  int32_t LIMYEE = 0;                         // limt: 1 the limiter of the TVD scheme
  int32_t ITURB = 0;                          // turb: 1 k-epsilon turbulence
  int32_t IFLUX = 0;                          // flux: 1 wall fluxes
  int32_t ITKNE = 0;                          // tkne: 1 turbulent kinetic energy output
  int32_t ITMOD = 0;                          // tmod: 0 high, 1 low Reynolds number model
  int32_t MACF = 0;                           // macf: kernel parameter
  int32_t ITIMR = 1;                          // timr: 0 no timer lines
  int32_t PRD1 = 1;                           // prd1: 0 without the first production term
  int32_t PRD2 = 1;                           // prd2: 0 without the second production term
  int32_t SINK = 1;                           // sink: 0 without the sink term
  int32_t IWALFN = 1;                         // fwal: 0 no wall functions
  int32_t IWING = 0;                          // wing: 1 wing surface of the conical mode
  int32_t NDOUB = 2;                          // doub: words of a real
  int32_t IELMAT = 1;                         // 1: a material word per element
  int32_t icheck = 0;                         // chec: 1 totals, 2 coefficients, 3 sphere
  double DTALLOW = 1.5;                       // time-step bound of the reacting stage
  int32_t JFAST = 0;                          // 1 for the one-switch methods (gas, nod)

  bool is_compressible() const { return ITYPE == Problem::compressible; }
  // inco and inhe, the frontal-solver flow problems
  bool is_incompressible() const {
    return ITYPE == Problem::incompressible || ITYPE == Problem::inco_heat;
  }
  bool is_conical() const {
    return is_compressible() && (MONO == Method::conical || MONO == Method::wing_conical);
  }
  // art and fra
  bool is_explicit_incompressible() const { return is_incompressible() && MONO == Method::art; }
  // Method code 2 (gas, art): node pressures are held as (p - Repr) over
  // Refu^2 Redn instead of p over Repr.
  bool relative_pressure() const { return code(MONO) == 2; }
  bool is_viscous() const { return IVSCO == 1; }
  bool is_reacting() const { return ISTATE == FlowState::reacting; }
  bool is_two_phase() const { return ISTATE == FlowState::two_phase; }
};

// Execution-section values that a later execution section keeps, and what
// the section end derives.
struct ExecKept {
  int32_t IAXIAL = 0;  // dime = ax, type: 1 axisymmetric
  int32_t MESHKD = 0;  // conv, tria: kind of the mesh conversion
  int32_t IFRIC = 0;   // fric: 1 friction forces
  int32_t IDEF = 0;    // flow unknowns per node (equa for user equations)
  int32_t NDIM1 = 0;   // velocity components: IDIM, one more in conical runs
  int32_t ISPIE = 0;   // IDEF and the burning particles' unknown
  int32_t KMIDEF = 0;  // all unknowns per node (particle phase, k and epsilon)
};

// Values SET_DEFAULTS gives before the deck is read; the flow-control and
// property sections change them.
struct DeckDefaults {
  double TC1 = 0, TC2 = 0;  // Sutherland constants
  double GAM = 0;           // ratio of specific heats
  double CFL = 0;           // Courant number
  double VISC = 0;          // viscosity
  double SCALAR = 0;        // scalar diffusivity
  double CV = 0, CP = 0;    // specific heats
  double GRAV = 0;          // gravity
  double Q1ST = 0, Q2ND = 0;  // first- and second-order dissipation coefficients
  double ESION = 0;           // dissipation switch threshold
  double FMACH = 0;           // free-stream Mach number
  double Alpha = 0;           // angle of attack
  // Reference length, velocity, density, pressure and temperature.
  double Refl = 0, Refu = 0, Redn = 0, Repr = 0, Reft = 0;
  double RESIDUE = 0;  // convergence limit
  double Renold = 0;   // Reynolds number
  int32_t ITER = 0;    // time steps
  int32_t NPRINT = 0;  // output interval in steps
  int32_t Nfar = 0;    // kind of the far-field condition
  int32_t NPERI = 0, NPERG = 0;  // periodic node pairs; their records
  int32_t NMATP = 0;             // particle material groups
  int32_t NSOLP = 0;             // largest particle group number
  std::array<int32_t, 2> NSURF{};  // isurft and nsftot: surfaces and their total
  int32_t IPERTU = 0;              // unit of "tmp.pert" (0 before it opens)
};

// Element-type section and the element library.
struct ElementValues {
  int32_t IGEOF = 0;   // 1 while the generated mesh deck is open on unit 22
  int32_t MAXNPE = 0;  // largest node count of the declared element kinds
  int32_t NPE = 0;     // node count of the last element-type line
  int32_t NEMOPT = 0;  // key nem of *flow: element whose Jacobian data the tetrahedron prints
};

// Flow-control section (*flow).
struct FlowControlValues {
  double DT = 0;       // dt: time step
  double BETA = 0;     // beta: artificial compressibility
  double TIMLIM = 0;   // tim: time limit
  double Rarea = 0;    // rare: reference area of the forces
  double ENTREF = 0;   // total enthalpy of the constant-enthalpy form
  double Prndtl = 0;   // Prandtl number
  double REFK = 0;     // reference turbulent kinetic energy
  double REFE = 0;     // reference dissipation rate
  int32_t ISIMPL = 0;  // isi, con: solution kind (record layout >= 2: extra matrix)
  int32_t TIMMOD = 0;  // 1 when the run ends by the time limit
  int32_t NODOPT = 0;  // nod: node traced (0: none)
};

// Property section (*prop): the comment names the key.
struct PropertyValues {
  double CONDUT = 0;  // con: conductivity
  double OMEGA = 0;   // ome: kept for later use
  double DLAMDA = 0;  // dla: penalty parameter
  double DLOW = 0;    // dlo: lower bound of the scalar
  double DUPR = 0;    // dup: upper bound of the scalar
  double GLX = 0, GLY = 0, GLZ = 0;  // glx, gly, glz: gravity components
  double GBETA = 0;                  // gbe: thermal expansion coefficient
  double TEMB = 0;                   // tem: buoyancy reference temperature
  double XNO = 0;                    // xno: z past which the conical march moves planes
  double DENP = 0;    // den: particle material density
  double DREF = 0;    // dia: particle diameter
  double REFCON = 0;  // reference particle number density
  double PARCPC = 0;  // cpm, cps: particle specific heat
  double ECH = 0;     // ech: heat of combustion
  double STOICH = 0;  // sto: stoichiometric ratio
  double RFRC = 0;    // rfr: particle friction factor
  double CKX = 0, CKY = 0, CKZ = 0;  // conductivities along x, y, z (solid heat)
  // ctvs, ctvk, ctve, ces1, ces2, ces3, ctf2: k-epsilon model constants.
  double CVIS = 0, TURKSK = 0, TURKSE = 0, CE1 = 0, CE2 = 0, CE3 = 0, CF2 = 0;
  double CMT1 = 0, CMT2 = 0;  // cmt1, cmt2: low-Reynolds model constants
  double TU = 0;              // inte: turbulence intensity
  double PRNDTT = 0;          // turbulent Prandtl number
  int32_t NKTE = 0;           // kte: front offset (KDGRE of the conical sweep)
  int32_t LOFRNT = 0;         // words of the frontal layout
  int32_t NIX = 0, NIY = 0;   // nix, niy (NTH and IHALF of the conical sweep)
  std::array<double, 21> USERV{};  // user parameters 1..20 (index 0 unused)
};

// Print-control section.
struct PrintValues {
  int32_t JPLOT = 0;  // x-y plot request lines
  int32_t NPVAR = 0;  // 17 once a print word named no print variable
};

// Mesh sections (elements, nodes, faces, surfaces).
struct MeshValues {
  int32_t NEM = 0, NEM2 = 0, NEM3 = 0, NEM4 = 0;  // elements; block offsets of ELEM_TABLE
  int32_t NEMAX = 0;                              // largest element number
  int32_t NCONN = 0;                              // length of the connectivity list (sum of NPE)
  int64_t MEMTOL = 0;                             // SHPREC words of all elements
  int32_t NTOL = 0;                               // longest SHPREC record
  int32_t INODE = 0, NOMAX = 0;                   // nodes; largest node number
  double XMAX = 0, YMAX = 0, ZMAX = 0, XMIN = 0, YMIN = 0, ZMIN = 0;  // coordinate extents
  int32_t NFACE = 0, NLNREC = 0;  // boundary faces; face group lines
};

// Initial- and boundary-condition sections and their read-back.
struct ConditionValues {
  int32_t NXINI = 0;   // initial-value records
  int32_t NBCREC = 0;  // records in "bcds.tmp"
  int32_t IBCD = 0;    // 1 once a boundary condition gives a normal component
  int32_t IFACEF = 0;  // 1 when a face group integrates loads or fluxes (kinds 2..9)
  int32_t IBCFX2 = 0;  // 1 when a compressible run fixes a wall temperature
  int32_t IBCFIX = 0;  // 1 when a compressible run fixes a wall heat flux
};

// Chemistry input sections and the mechanism.
struct ChemistryValues {
  int32_t NCKXI = 0;   // species initial-value lines of the last such section
  int32_t NCKBC = 0;   // records in "bcdkmi.tmp"
  int32_t Nspecs = 0;  // species of the mechanism
  int32_t KREACT = 0;  // 1 when the mechanism has reactions
};

// Solver-family input sections (planes, particles, components, conical sweep).
struct FamilyInputValues {
  int32_t NPLANE = 0;                      // cross-section planes
  int32_t NTWOX = 0, NPART = 0;            // particle groups; estimated particle count
  int32_t IPRAD = 0, IPDEN = 0, IPCP = 0;  // groups give radius, material density, specific heat
  int32_t NCOMP = 0;                       // components in "part.tmp"
  int32_t LMATP = 0;                       // values per material group: IDIM + 3
  int32_t NTRAC = 0, NTRGRP = 0;           // estimated traced particles; traced groups
  double RATIO = 0;              // radius in the x-z plane over the x-y plane
  int32_t NPARAM = 0, MLOC = 0;  // wing-surface parameter; 2nd and 3rd wing location
};

// The run state of the families, set while they run.
struct RunState {
  // per-step solution check and x-y plots
  double DRMAX = 0, QMAX = 0, RL2NRM = 0, RESMAX = 0;  // step measures
  int32_t NODRMX = 0, NODL2 = 0;                       // internal nodes of DRMAX and QMAX
  double Zloc = 0;  // z of the current cross-section plane of the conical marching

  // mesh topology and boundary data
  int32_t NFRNOD = 0, NBCNOD = 0;  // far-field and wall nodes flagged by BND_FLAGS
  int32_t NFOD = 0, NBOD = 0;      // the same, counted while the node lists are built
  int32_t NPSIDE = 0;              // packed wall sides of the element in hand
  int32_t ISIDEF = 0;              // 1 when ON_FLAGSIDE found a fully flagged side
  int32_t LNOD = 0;                // node named in the element-normal trace
  double Factor = 0;               // xy factor of the current conical cross-section plane

  // coefficient store
  int32_t NSTOR = 0;   // storage mode: 0 in WORK, 1 streamed through the s9 file, 2 recomputed
  int64_t NSHPBF = 0;  // doubles in the block buffer of mode 1 (a whole multiple of NTOL)
  int64_t NCON = 0;    // doubles reserved for the store (MEMTOL in mode 0, NSHPBF in mode 1)

  // surface loads
  int32_t NDT = 0;                   // step counter of the running time loop (1 at the first step)
  double CDX = 0, CDY = 0, CDZ = 0;  // pressure-force sums
  double FORCEX = 0, FORCEY = 0, FORCEZ = 0;  // momentum-flux sums
  std::array<double, 3> CPCENT{};             // centres of pressure

  // compressible kernels
  double VOLEL = 0;  // volume of the element in hand, set before the residual node loop
  double DTEL = 0;   // dissipation factor of the node in hand (one-switch and scalar methods)
  double PWAL = 0;   // pressure of the state of the last Euler flux

  // compressible families
  int32_t NLAST = 0;  // entries of IADR in use (35 after the layout, 37 after the node lists)
  int64_t LOFR = 0, LOBC = 0;  // WORK words of the far-field and wall node lists
  int64_t NEQT = 0;            // IDEF * INODE
  int32_t NPREC = 0;           // words of a particle record
  int32_t IRETRY = 0;          // 1 when the positivity guard cut the step of this attempt
  int32_t ICHKU = 0;           // unit of "net.txt"
  double VISMAX = 0;           // largest eddy viscosity of the step (k-epsilon runs)
};

// All control values under their deck names.
struct Control : DriverWords,
                 RunCounters,
                 ExecValues,
                 ExecKept,
                 DeckDefaults,
                 ElementValues,
                 FlowControlValues,
                 PropertyValues,
                 PrintValues,
                 MeshValues,
                 ConditionValues,
                 ChemistryValues,
                 FamilyInputValues,
                 RunState {};

}  // namespace tharsil
