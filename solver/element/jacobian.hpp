// The Jacobian of a three-dimensional element's map at one point, summed
// node by node, and the global derivatives through its inverse.
#pragma once

namespace tharsil {

// Rows: the xi, eta and zeta derivatives of x, y and z.
struct Jacobian3 {
  double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0, k = 0;

  // The term of a node at (x, y, z) whose shape function has the local
  // derivatives p, q, r.
  void add(double p, double q, double r, double x, double y, double z) {
    a += p * x;
    b += p * y;
    c += p * z;
    d += q * x;
    e += q * y;
    f += q * z;
    g += r * x;
    h += r * y;
    k += r * z;
  }
  double det() const { return a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g); }
};

// The inverse Jacobian (the adjugate over det): the global derivatives of a
// shape function from its local ones.
struct InverseJacobian3 {
  InverseJacobian3(const Jacobian3& j, double det)
      : r11((j.e * j.k - j.f * j.h) / det),
        r12((j.c * j.h - j.b * j.k) / det),
        r13((j.b * j.f - j.c * j.e) / det),
        r21((j.f * j.g - j.d * j.k) / det),
        r22((j.a * j.k - j.c * j.g) / det),
        r23((j.c * j.d - j.a * j.f) / det),
        r31((j.d * j.h - j.e * j.g) / det),
        r32((j.b * j.g - j.a * j.h) / det),
        r33((j.a * j.e - j.b * j.d) / det) {}
  double dx(double p, double q, double r) const { return r11 * p + r12 * q + r13 * r; }
  double dy(double p, double q, double r) const { return r21 * p + r22 * q + r23 * r; }
  double dz(double p, double q, double r) const { return r31 * p + r32 * q + r33 * r; }

  double r11, r12, r13, r21, r22, r23, r31, r32, r33;
};

}  // namespace tharsil
