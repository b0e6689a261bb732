// The mesh of a solver deck as the exports read it: the node, element, face
// and component sections (with their include files), and the boundary faces
// of the face sets walked through the side tables.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace talvek {

struct DeckNode {
  int32_t id = 0;
  double x = 0, y = 0, z = 0;  // divided by the scale factor
};

struct DeckElement {
  int32_t id = 0, material = 0, count = 0;
  int64_t start = 0;  // of its nodes in DeckMesh::conn
};

// A face-set line, short forms expanded: elements first..last by step, the
// side of each that lies on the boundary, the face kind and the set number.
struct DeckFaceSet {
  int32_t first = 0, last = 0, step = 1, side = 0, kind = 0, set = 0;
  std::string where;  // "line 12 of mesh.thr"
};

struct DeckComponent {
  std::string name;
  int32_t number = 0;
};

struct DeckMesh {
  std::vector<DeckNode> nodes;  // in the order of the node lines
  std::vector<DeckElement> elements;
  std::vector<int32_t> conn;
  std::vector<DeckFaceSet> faces;
  std::vector<DeckComponent> components;
  int32_t max_node = 0;
  int32_t idim = 0;   // from a "dimen" line of the deck, 0 without one
  int32_t icomp = 0;  // from a "solve" line of the deck, 0 without one

  std::span<const int32_t> nodes_of(const DeckElement& e) const {
    return {conn.data() + e.start, static_cast<std::size_t>(e.count)};
  }
  // The element of a number, or nullptr.
  const DeckElement* element(int32_t id) const;
  // The position of a node number in `nodes`, or -1.
  int64_t node_position(int32_t id) const;

  std::vector<int32_t> element_index;  // element number -> position + 1
  std::vector<int32_t> node_index;     // node number -> position + 1
};

// Which headers a format reads beyond "*node"/"*xyz", "*elem" and "*face".
struct DeckHeaders {
  bool edge = false;  // "*edge" as a face section
  bool comp = false;  // "*comp", the component table
};

// Reads the deck open on R.INPU from its start.  Every line is echoed; a
// missing include file, a deck without nodes or elements, an element that
// names a node the deck lacks, a face set with step 0 or naming an element
// that does not exist or a side outside its table stop naming the line.
DeckMesh read_deck(const DeckHeaders& headers);

// One boundary face of a face set.
struct DeckFace {
  const DeckFaceSet* set = nullptr;
  const DeckElement* element = nullptr;
  int32_t count = 0;
  int32_t nodes[9] = {};
};

// Calls f(face) for every face of the face sets whose kind `take` accepts,
// in deck order, elements of a set in range order; the faces of the sets
// it refuses are counted and reported in one line per kind.
template <class Take, class F>
void for_each_face(const DeckMesh& mesh, int32_t idim, const char* format, Take take, F f);

// Reports the face sets a format passes over (one line per kind).
void report_skipped(const std::vector<int64_t>& per_kind, const char* format);
// The face of element e, side s (the side exists: read_deck checked it).
DeckFace deck_face(const DeckMesh& mesh, int32_t idim, const DeckFaceSet& set,
                   const DeckElement& e);

template <class Take, class F>
void for_each_face(const DeckMesh& mesh, int32_t idim, const char* format, Take take, F f) {
  std::vector<int64_t> skipped;
  for (const DeckFaceSet& s : mesh.faces) {
    if (!take(s.kind)) {
      const auto k = static_cast<std::size_t>(s.kind < 0 ? 0 : s.kind);
      if (skipped.size() <= k) skipped.resize(k + 1, 0);
      skipped[k] += s.last >= s.first ? (s.last - s.first) / s.step + 1 : 0;
      continue;
    }
    for (int32_t e = s.first; e <= s.last; e += s.step)
      f(deck_face(mesh, idim, s, *mesh.element(e)));
  }
  report_skipped(skipped, format);
}

// The nodes of a planar quadratic element (2D, 6 or 8 nodes) or face (3D, 6
// or 8 nodes), corner and mid-side nodes alternating as the deck and the
// side tables give them, in the order of the other formats: corners first,
// then the mid-side nodes; a 3-node side of a 2D element as its two ends and
// its middle.  Every other element and face is copied as it stands.
void corners_first(const int32_t* nodes, int32_t n, int32_t idim, bool volume, int32_t* out);

// Messages of the exports: the box of the nodes (minima from 1e5, maxima
// from -1e6) after an empty line; the element count and the 3D kind counts
// (`named`: under their short names, quadratic solids with their kind, and
// the node-list space); the count of face sets; the start of the boundary
// walk with its progress at every 1/parts of the solid elements.
void say_box(const DeckMesh& mesh);
void say_element_counts(const DeckMesh& mesh, int32_t idim, bool named);
void say_face_sets(const DeckMesh& mesh);
void say_solid_progress(const DeckMesh& mesh, int parts);

// The dimension of the export: the command file's dime key, else the deck's
// "dimension" line; a stop when neither gives 2 or 3.
int32_t export_dimension(const DeckMesh& mesh);

}  // namespace talvek
