// Exact starts of the space march at the apex: the attached oblique shock on
// a wedge (planar runs) and the Taylor-Maccoll cone flow (axisymmetric runs)
// by bisection on the shock angle (TM: classical Runge-Kutta, ODE6:
// Kutta-Merson) or by a secant iteration with an adaptive Runge-Kutta-Gill
// integrator (CONE_SECANT).
#pragma once
#include <cstdint>
#include <span>

namespace tharsil {

// angle: in the wedge half-angle in degrees, out the shock angle in radians.
// U2, V2 in free-stream sound speeds, p2 and rho2 as ratios to the free
// stream.  Stops the run when the wedge lies beyond the detachment angle or
// the Newton iteration does not converge.
void WEDGE_START(double& angle, double mach, double gamma, double& U2, double& V2, double& p2,
                 double& rho2);

// The largest flow deflection of an attached oblique shock, radians.
double max_deflection(double mach, double gamma);

// Oblique shock of wave angle beta at FMACH: speed behind it (a* units),
// deflection, pressure and density ratios.
void OBLQ_SHOCK(double beta, double& mach, double& mstar, double& gamma, double& q2, double& delta,
                double& p2, double& rho2);

// Cone flow on NIY rays from the shock (1) to the cone (NIY): vr, vt (a*
// units), p/p∞, ρ/ρ∞, speed / free-stream speed, flow angle, ray angle.
// cone: in degrees, out radians; mach := FMACH; shock: the shock angle.
void TM(std::span<double> vr, std::span<double> vt, std::span<double> p, std::span<double> rho,
        std::span<double> vel, std::span<double> fang, std::span<double> theta, double& cone,
        double& mach, double& shock);
void ODE6(std::span<double> vr, std::span<double> vt, std::span<double> p, std::span<double> rho,
          std::span<double> vel, std::span<double> fang, std::span<double> theta, double& cone,
          double& mach, double& shock);

// The secant cone start: samples (6·NIY) receive u, v, p, ρ, γp/ρ and Mach
// of each sample from the shock to the cone, dimensional; count the number
// of samples; cone: in degrees, out the first sample's angle; shock: the
// shock angle.
void CONE_SECANT(double& cone, double mach, std::span<double> samples, int32_t& count,
                 double& shock);

}  // namespace tharsil
