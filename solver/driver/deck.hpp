// The problem deck reader: deck choice, defaults, section dispatch and the
// section readers (the deck line routines they share: deck_lines.hpp).
#pragma once
#include <string>

#include "solver/common/deck_lines.hpp"

namespace tharsil {

std::string FIND_DECK();
void SET_DEFAULTS();
void READ_DECK();
int SECT_FIND(const std::string& card);
// The section code of the header in card (as SECT_FIND compares it), or 0
// when the card is no known header.
int section_code(const std::string& card);
void TITL_SECT(std::string& card);

// Section readers: each is called with the header in card and returns with the
// next header in it.
void EXEC_SECT(std::string& card);
// Key code 1..58 of an execution-section key (58 for an unknown key).
int EXEC_KEY(const std::string& key);
void RESULT_NAMES();
// At the end of a run: the x-y request copy goes, and a "pl.res" or x-y
// print file the run made but never wrote.
void DROP_UNUSED_RESULT_FILES();
void ELTY_SECT(std::string& card);
void ELEM_SECT(std::string& card);
void NODE_SECT(std::string& card);
// The deck has ended: the table of the node lines read, kept to refuse a
// node number given twice, is released.
void end_node_sections();
void PROP_SECT(std::string& card);
void CNTRL_SECT(std::string& card);
void BCDS_SECT(std::string& card);
void LINT(std::string& card);
void XINI_SECT(std::string& card);
void PRNT2(std::string& card);
void SLAR_SECT(std::string& card);
void GRDB_SECT(std::string& card);
void PLAN_SECT(std::string& card);
void REAC_SECT(std::string& card);
// Opens "chemk.tmp", the copy of the deck's mechanism, behind its mark
// record (a file of that name without the mark is a user's and is refused).
void open_mechanism_copy();
void CKXI_SECT(std::string& card);
void CKBC_SECT(std::string& card);
void PART_SECT(std::string& card);
void PBCD_SECT(std::string& card);
void TRAC_SECT(std::string& card);
void SWEE_SECT(std::string& card);
void SOLP_SECT(std::string& card);
void SURF_SECT(std::string& card);
void PERT_SECT(std::string& card);
void COMP_SECT(std::string& card);

}  // namespace tharsil
