// Restart file ("data." + run name, unit IRSTU) and boundary-node table
// ("s8." + run name, unit ISHPU[1]).
//
// Restart file: the line (I12,1X,I2) with INODE and IDEF, then per node in
// internal order its input number and its IDEF values in free form.  The
// two-phase families head it with their own layout mark in place of the
// value count: (I6,'  5') or (I12,'  5'), 6 in place of 5 in 3D.  Free-form
// reals carry 17 significant digits, so a value read back is the double that
// was written.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "solver/mesh/flow_kind.hpp"

namespace tharsil {

// What a family writes after the node records or reads after them (unit,
// file name), while the file is open.
using RestartTail = std::function<void(int unit, const std::string& name)>;

// The header line: the node count in `count_width` columns (wider when it
// needs more), then the value count in I2, or, when `mark` is given, two
// blanks and the mark.
struct RestartHeader {
  int count_width = 12;
  int32_t mark = 0;
};

// W: IDEF doubles per node (`width` when given: the records of a family
// with more unknowns per node); node_number: input number of each node.
void RESTART_WR(std::span<const double> W, std::span<const int32_t> node_number, int32_t width = 0,
                const RestartTail& tail = {}, RestartHeader header = {});

// Fills W (IDEF doubles per node) from the restart file.  A file that is
// missing, that holds another node count or value count than the run, that
// ends early or (when node_number is given) numbers its nodes differently
// stops the run with a message naming the file.
// `width`, when given, is the count of values per node in place of IDEF;
// with a header mark the file's second number must be that mark (or, in
// files of earlier builds, the count of values per node).  `records`: what
// the family's node records hold, said by the family itself (the records of
// a compressible flow are checked as a conserved state, check_restart_record).
void RESTART_RD(std::span<double> W, FlowRecord records, std::span<const int32_t> node_number = {},
                int32_t width = 0, const RestartTail& tail = {}, RestartHeader header = {});

// The reading every restart reader shares: the file opened,
// its count line handed to `counts` (name, node count, the count line's
// second number: a value count or a layout mark), which stops the run when
// the file does not fit it and returns the values of each record; each node
// record (its place 1..n, its node number, its nv values) to `record`, then
// `tail`.  A file that is missing, has no count line or ends early stops the
// run.
using RestartCounts = std::function<int32_t(const std::string& name, int32_t n, int32_t nv)>;
using RestartRecord = std::function<void(const std::string& name, int32_t place, int32_t number,
                                         const double* v, int32_t nv)>;
void read_restart_file(const RestartCounts& counts, const RestartRecord& record,
                       const RestartTail& tail = {});

// `name` as the name of a file the run writes (`what` names it in the
// message): an empty name or one leading outside the working directory
// stops the run.
std::string run_file_name(const std::string& name, const char* what);
// The restart file's name ("data." + run name); a name not formed, or one
// leading outside the working directory, stops the run.
std::string restart_file();
// Stops the run: the restart file `name` `what`, and the line `more`.
[[noreturn]] void bad_restart(const std::string& name, const std::string& what,
                              const std::string& more = {});
// Stops the run when the record of node `number` (nv values, the IDEF flow
// values first) is no state to start from: a value that is not finite, or,
// when the records are a compressible flow's conserved state (`records`
// FlowRecord::compressible), a density or pressure that is not positive.
void check_restart_record(const std::string& name, int32_t number, const double* v, int32_t nv,
                          FlowRecord records);

// Writes the table of boundary flags and normals of every node, and sets
// MEMBC, the words of the boundary-condition tables.  ibn and ifr: the wall
// and far-field flags (first INODE words of each array); normals: far-field
// normals, IDIM per node, then the wall normals in the same layout.
void BNODE_TABLE(std::span<const int32_t> ibn, std::span<const int32_t> ifr,
                 std::span<const double> normals, std::span<const int32_t> node_number);

}  // namespace tharsil
