#include "lab/map_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <plplot/plstream.h>

#include "lab/map_shade.h"
#include "lab/mode_roots.h"
#include "lab/plot_file.h"
#include "lab/stability.h"

namespace {

// Colour map 0 slots; kCell is rewritten for every cell's own shade.
enum Colour {
  kBackground = 0,
  kInk,
  kGrid,
  kStiffness,
  kDamping,
  kLimit,
  kHalo,
  kStableFast,
  kStableSlow,
  kStableNever,
  kGrowSlow,
  kGrowFast,
  kRunBreaks,
  kSettingBreaks,
  kCell,
  kColourCount
};

constexpr Rgb kPalette[kColourCount] = {{255, 255, 255},
                                        {30, 30, 30},
                                        {215, 215, 215},
                                        {20, 60, 200},
                                        {0, 150, 170},
                                        {90, 90, 90},
                                        {255, 255, 255},
                                        mapPalette::kStableFast,
                                        mapPalette::kStableSlow,
                                        mapPalette::kStillMoving,
                                        mapPalette::kGrowSlow,
                                        mapPalette::kGrowFast,
                                        mapPalette::kRunBreaks,
                                        mapPalette::kSettingBreaks,
                                        {0, 0, 0}};

// The window along one direction, from FROM's edge to TO's.
struct Span {
  double low = 0.0, high = 1.0;
};

// How an axis lies on the page. Plot units are the axis's values, or their
// log10 on a logarithmic axis. An even axis's cells are all one step wide;
// a list's and a lattice's reach half way to their neighbours in value.
struct AxisScale {
  bool log = false;
  std::vector<double> centre, low, high;  // each cell's, in plot units
  Span span;

  double toPlot(double v) const { return log ? std::log10(v) : v; }
  double fromPlot(double u) const { return log ? std::pow(10.0, u) : u; }
};

AxisScale scaleOf(const MapAxis& a) {
  AxisScale s;
  s.log = a.spacing == MapSpacing::kLog;
  const std::size_t n = std::size_t(a.count);
  for (int i = 0; i < a.count; ++i) {
    s.centre.push_back(s.toPlot(a.value(i)));
  }
  s.low.resize(n);
  s.high.resize(n);
  const double first = s.centre.front(), last = s.centre.back();
  const double single = s.log ? 0.05 : 0.05 * std::max(1e-3, std::fabs(double(a.from)));
  if (a.spacing != MapSpacing::kList && !a.lattice()) {
    const double half = n > 1 ? 0.5 * (last - first) / double(n - 1) : single;
    for (std::size_t i = 0; i < n; ++i) {
      s.low[i] = s.centre[i] - half;
      s.high[i] = s.centre[i] + half;
    }
  } else {
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) {
      order[i] = i;
    }
    std::sort(order.begin(), order.end(),
              [&](std::size_t p, std::size_t q) { return s.centre[p] < s.centre[q]; });
    for (std::size_t k = 0; k < n; ++k) {
      const double c = s.centre[order[k]];
      const double below = k > 0 ? 0.5 * (c - s.centre[order[k - 1]]) : 0.0;
      const double above = k + 1 < n ? 0.5 * (s.centre[order[k + 1]] - c) : 0.0;
      const double lone = n > 1 ? 0.0 : single;
      s.low[order[k]] = c - (k > 0 ? below : k + 1 < n ? above : lone);
      s.high[order[k]] = c + (k + 1 < n ? above : k > 0 ? below : lone);
    }
  }
  const double lowEdge = *std::min_element(s.low.begin(), s.low.end());
  const double highEdge = *std::max_element(s.high.begin(), s.high.end());
  // FROM's edge first, so that an axis written high to low reads so.
  s.span = last < first ? Span{highEdge, lowEdge} : Span{lowEdge, highEdge};
  return s;
}

void setColour(plstream& pls, const Rgb& c) {
  pls.scol0(kCell, c.r, c.g, c.b);
  pls.col0(kCell);
}

void fillRect(plstream& pls, double x0, double x1, double y0, double y1) {
  PLFLT x[4] = {x0, x1, x1, x0}, y[4] = {y0, y0, y1, y1};
  pls.fill(4, x, y);
}

// A cross a little smaller than the cell, white under black, so that it
// shows on the palest and the darkest cells.
void crossCell(plstream& pls, double x, double y, double hx, double hy) {
  const double ax = 0.6 * hx, ay = 0.6 * hy;
  for (int pass = 0; pass < 2; ++pass) {
    pls.col0(pass == 0 ? kHalo : kInk);
    pls.width(pass == 0 ? 3.5 : 1.5);
    pls.join(x - ax, y - ay, x + ax, y + ay);
    pls.join(x - ax, y + ay, x + ax, y - ay);
  }
  pls.width(1.0);
}

// The stiffness and damping ratios of a setting, as the verdict forms them.
StabilityMargin marginAt(const MapLattice& lattice, const SphereConfig& c) {
  const double s = lattice.softening;
  return stabilityMargin(lattice.cMax, lattice.pointMass, c.ks * s, c.kd * s, c.drag, s);
}

// Where a setting breaks whatever KS and KD are: the limits in view.
std::vector<double> limitsOf(const MapAxis& a, const AxisScale& scale) {
  std::vector<double> at;
  const Span& s = scale.span;
  const auto add = [&](double value) {
    if (scale.log && !(value > 0.0)) {
      return;  // no such value on the axis
    }
    const double v = scale.toPlot(value);
    if (v > std::min(s.low, s.high) && v < std::max(s.low, s.high)) {
      at.push_back(v);
    }
  };
  switch (a.key) {
    case MapKey::kKs:
    case MapKey::kKd:
    case MapKey::kFd:
      add(0.0);
      break;
    case MapKey::kDrag:
      add(0.0);
      add(1.0);
      break;
    case MapKey::kMlf:
      add(1.0);
      break;
    case MapKey::kNz:
    case MapKey::kNxy:
    case MapKey::kK:
      break;  // every lattice the axis takes can be built
  }
  return at;
}

}  // namespace

namespace {

// What both kinds of map share while drawing.
struct MapView {
  const MapTable& table;
  MapLattices& lattices;  // every lattice of the grid, built
  MapShades shades;
  AxisScale ax, ay;  // ay: the second axis; none on a line
  Span x, y;         // y: the second axis, or the factor per tick on a line
  bool line = false;
  bool limitsInView = false;

  // The lattice of a setting: CONFIG's, or a cell's. Null when it cannot be built.
  const MapLattice* latticeOf(const SphereConfig& c) const {
    const Result<const MapLattice*> lattice = lattices.of(c);
    return lattice ? lattice.value() : nullptr;
  }
};

std::string fixed(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

// Every cell as its rectangle; on a line, a column the plot's full height.
void drawCells(plstream& pls, const MapView& v) {
  const MapGrid& g = v.table.grid;
  for (const MapCell& c : v.table.cells) {
    if (!c.done()) {
      continue;
    }
    const std::size_t i = std::size_t(g.position(c.index, 0));
    setColour(pls, cellColour(c, v.shades));
    if (v.line) {
      fillRect(pls, v.ax.low[i], v.ax.high[i], v.y.low, v.y.high);
    } else {
      const std::size_t j = std::size_t(g.position(c.index, 1));
      fillRect(pls, v.ax.low[i], v.ax.high[i], v.ay.low[j], v.ay.high[j]);
    }
  }
}

// Where to take the bounds' ratios along an axis, in plot units: n even
// samples over the window, kept inside 0 < DRAG < 1, where they mean
// something; a lattice only at its cells' values, the only lattices there
// are, in order.
std::vector<double> samplesOf(const MapAxis& a, const AxisScale& scale, int n) {
  std::vector<double> at;
  if (a.lattice()) {
    at = scale.centre;
    std::sort(at.begin(), at.end());
    return at;
  }
  const Span& s = scale.span;
  double low = s.low, high = s.high;
  if (a.key == MapKey::kDrag) {
    low = std::max(std::min(low, high), 1e-4);
    high = std::min(std::max(s.low, s.high), 1.0 - 1e-4);
  }
  if (!(low < high) && !(high < low)) {
    return at;
  }
  for (int i = 0; i < n; ++i) {
    at.push_back(low + (high - low) * i / (n - 1));
  }
  return at;
}

// An axis's value at a sample, into a setting.
void setSample(const MapAxis& a, const AxisScale& scale, double u, SphereConfig& c) {
  a.setValue(float(scale.fromPlot(u)), c);
}

// The two bounds where their ratio crosses 1, as contours over the grid.
void drawBoundContours(plstream& pls, const MapView& v) {
  const MapGrid& g = v.table.grid;
  std::vector<double> xs = samplesOf(g.axes[0], v.ax, 181), ys = samplesOf(g.axes[1], v.ay, 181);
  if (xs.size() < 2 || ys.size() < 2) {
    return;
  }
  const std::size_t nx = xs.size(), ny = ys.size();
  std::vector<std::vector<PLFLT>> ratio[2];
  for (auto& r : ratio) {
    r.assign(nx, std::vector<PLFLT>(ny));
  }
  for (std::size_t i = 0; i < nx; ++i) {
    for (std::size_t j = 0; j < ny; ++j) {
      SphereConfig probe = g.base;
      setSample(g.axes[0], v.ax, xs[i], probe);
      setSample(g.axes[1], v.ay, ys[j], probe);
      const MapLattice* lattice = v.latticeOf(probe);
      const StabilityMargin m = lattice ? marginAt(*lattice, probe) : StabilityMargin();
      ratio[0][i][j] = lattice ? m.stiffnessRatio : HUGE_VAL;
      ratio[1][i][j] = lattice ? m.dampingRatio : HUGE_VAL;
    }
  }
  PLcGrid grid;
  grid.xg = xs.data();
  grid.yg = ys.data();
  grid.nx = PLINT(nx);  // 181 samples at most
  grid.ny = PLINT(ny);
  const PLFLT level = 1.0;
  for (int k = 0; k < 2; ++k) {
    std::vector<const PLFLT*> rows(nx);
    for (std::size_t i = 0; i < nx; ++i) {
      rows[i] = ratio[k][i].data();
    }
    pls.col0(k == 0 ? kStiffness : kDamping);
    pls.width(3.0);
    pls.lsty(k == 0 ? 1 : 3);
    pls.cont(rows.data(), grid.nx, grid.ny, 1, grid.nx, 1, grid.ny, &level, 1, plcallback::tr1,
             &grid);
  }
  pls.lsty(1);
  pls.width(1.0);
}

// The settings that break the ball whatever KS and KD are, dashed.
void drawLimits(plstream& pls, const MapView& v) {
  const MapGrid& g = v.table.grid;
  pls.col0(kLimit);
  pls.width(2.0);
  pls.lsty(2);
  for (double x : limitsOf(g.axes[0], v.ax)) {
    pls.join(x, v.y.low, x, v.y.high);
  }
  if (!v.line) {
    for (double y : limitsOf(g.axes[1], v.ay)) {
      pls.join(v.x.low, y, v.x.high, y);
    }
  }
  pls.lsty(1);
  pls.width(1.0);
}

// The factor per tick of the lattice's stiffest mode at a setting.
double largestModeFactor(const MapLattice& lattice, const SphereConfig& c) {
  const StabilityMargin m = marginAt(lattice, c);
  return modeRoots(m.stiffnessLeft, m.dampingLeft, c.drag).decayPerTick;
}

// A line: the factor's curve over the cells, 1 dashed, and where each
// bound's ratio crosses 1 a vertical line.
void drawLineCurves(plstream& pls, const MapView& v) {
  const MapGrid& g = v.table.grid;
  const std::vector<double> xs = samplesOf(g.axes[0], v.ax, 401);
  std::vector<PLFLT> fx, fy;
  double previous[2] = {0.0, 0.0};
  for (std::size_t i = 0; i < xs.size(); ++i) {
    SphereConfig c = g.base;
    setSample(g.axes[0], v.ax, xs[i], c);
    const MapLattice* lattice = v.latticeOf(c);
    if (lattice == nullptr) {
      continue;
    }
    const StabilityMargin m = marginAt(*lattice, c);
    const double ratios[2] = {m.stiffnessRatio - 1.0, m.dampingRatio - 1.0};
    for (int k = 0; k < 2; ++k) {
      if (i > 0 && (previous[k] < 0.0) != (ratios[k] < 0.0)) {
        const double t = previous[k] / (previous[k] - ratios[k]);
        const double x = xs[i - 1] + t * (xs[i] - xs[i - 1]);
        pls.col0(k == 0 ? kStiffness : kDamping);
        pls.width(3.0);
        pls.lsty(k == 0 ? 1 : 3);
        pls.join(x, v.y.low, x, v.y.high);
      }
      previous[k] = ratios[k];
    }
    fx.push_back(xs[i]);
    fy.push_back(std::max(v.y.low, std::min(v.y.high, largestModeFactor(*lattice, c))));
  }
  pls.lsty(2);
  pls.width(1.0);
  pls.col0(kInk);
  pls.join(v.x.low, 1.0, v.x.high, 1.0);
  pls.lsty(1);
  pls.width(2.5);
  pls.line(int(fx.size()), fx.data(), fy.data());
  pls.width(1.0);
}

// CONFIG's own setting: a white disc with a dark ring, where it is in view.
void drawConfigPoint(plstream& pls, const MapView& v) {
  const MapGrid& g = v.table.grid;
  const MapLattice* lattice = v.latticeOf(g.base);
  if (lattice == nullptr) {
    return;  // CONFIG's own lattice is none the ball can be built on
  }
  const double x = v.ax.toPlot(g.axes[0].valueIn(g.base));
  const double y = v.line
                       ? std::max(v.y.low, std::min(v.y.high, largestModeFactor(*lattice, g.base)))
                       : v.ay.toPlot(g.axes[1].valueIn(g.base));
  const auto inside = [](double p, const Span& s) {
    return p >= std::min(s.low, s.high) && p <= std::max(s.low, s.high);
  };
  if (!inside(x, v.x) || !inside(y, v.y)) {
    return;
  }
  // 9 pixels across on the page, whatever the axes' scales.
  const double rx = std::fabs(v.x.high - v.x.low) * 9.0 / 715.0;
  const double ry = std::fabs(v.y.high - v.y.low) * 9.0 / 684.0;
  pls.col0(kHalo);
  pls.arc(x, y, rx, ry, 0.0, 360.0, 0.0, true);
  pls.col0(kInk);
  pls.width(3.0);
  pls.arc(x, y, rx, ry, 0.0, 360.0, 0.0, false);
  pls.arc(x, y, 0.3 * rx, 0.3 * ry, 0.0, 360.0, 0.0, true);
  pls.width(1.0);
}

void drawDisagreements(plstream& pls, const MapView& v) {
  const MapGrid& g = v.table.grid;
  for (const MapCell& c : v.table.cells) {
    if (c.done() && c.disagrees()) {
      const std::size_t i = std::size_t(g.position(c.index, 0));
      const double x = 0.5 * (v.ax.low[i] + v.ax.high[i]), hx = 0.5 * (v.ax.high[i] - v.ax.low[i]);
      if (v.line) {
        // On a line the cross is as tall on the page as the column is wide.
        const double hy =
            hx * std::fabs((v.y.high - v.y.low) / (v.x.high - v.x.low)) * (715.0 / 684.0);
        crossCell(pls, x, 0.5 * (v.y.low + v.y.high), hx, hy);
      } else {
        const std::size_t j = std::size_t(g.position(c.index, 1));
        crossCell(pls, x, 0.5 * (v.ay.low[j] + v.ay.high[j]), hx,
                  0.5 * (v.ay.high[j] - v.ay.low[j]));
      }
    }
  }
}

// One legend entry: a coloured box, a line or a symbol.
struct Entry {
  PLINT opt;
  PLINT colour;
  PLINT style;  // line style
  const char* symbol;
  std::string text;
};

std::vector<Entry> legendEntries(const MapView& v) {
  const MapShades& s = v.shades;
  std::vector<Entry> e;
  if (s.has(CellKind::kStable)) {
    e.push_back({PL_LEGEND_COLOR_BOX, kStableFast, 1, "",
                 "stable: at rest by tick " + std::to_string(s.settleLow)});
    e.push_back({PL_LEGEND_COLOR_BOX, kStableSlow, 1, "",
                 "stable: at rest by tick " + std::to_string(s.settleHigh)});
  }
  if (s.has(CellKind::kStillMoving)) {
    e.push_back({PL_LEGEND_COLOR_BOX, kStableNever, 1, "", "stable: still moving at the end"});
  }
  if (s.has(CellKind::kGrows)) {
    e.push_back({PL_LEGEND_COLOR_BOX, kGrowSlow, 1, "",
                 "past a bound: \xc3\x97"
                 "1.00 a tick"});
    e.push_back({PL_LEGEND_COLOR_BOX, kGrowFast, 1, "",
                 "past a bound: \xc3\x97" + fixed("%.3g", s.growthHigh) + " a tick"});
  }
  if (s.has(CellKind::kRunBreaks)) {
    e.push_back({PL_LEGEND_COLOR_BOX, kRunBreaks, 1, "", "bounds hold, the push breaks it"});
  }
  if (s.has(CellKind::kSettingBreaks)) {
    e.push_back({PL_LEGEND_COLOR_BOX, kSettingBreaks, 1, "", "a setting breaks it (DRAG, ...)"});
  }
  e.push_back({PL_LEGEND_LINE, kStiffness, 1, "", "stiffness bound"});
  e.push_back({PL_LEGEND_LINE, kDamping, 3, "", "damping bound"});
  if (v.limitsInView) {
    e.push_back({PL_LEGEND_LINE, kLimit, 2, "", "a setting no KS or KD mends"});
  }
  e.push_back({PL_LEGEND_SYMBOL, kInk, 1, "\xc3\x97",
               "run and analysis disagree (" + std::to_string(v.table.disagreements()) + ")"});
  e.push_back({PL_LEGEND_SYMBOL, kInk, 1, "\xe2\x97\x89", "CONFIG's setting"});
  return e;
}

void drawLegend(plstream& pls, const MapView& v) {
  const std::vector<Entry> entries = legendEntries(v);
  const std::size_t n = entries.size();
  std::vector<PLINT> opts, colours, styles, patterns(n, 0), textColours(n, kInk);
  std::vector<PLFLT> widths(n, 3.0), boxScales(n, 0.9), boxWidths(n, 1.0), symbolScales(n, 1.2);
  std::vector<PLINT> symbolNumbers(n, 1);
  std::vector<const char*> texts, symbols;
  for (const Entry& e : entries) {
    opts.push_back(e.opt);
    colours.push_back(e.colour);
    styles.push_back(e.style);
    texts.push_back(e.text.c_str());
    symbols.push_back(e.symbol);
  }
  PLFLT width = 0, height = 0;
  pls.vpor(0.0, 1.0, 0.0, 1.0);
  pls.wind(0.0, 1.0, 0.0, 1.0);
  pls.legend(&width, &height, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX,
             PL_POSITION_TOP | PL_POSITION_LEFT | PL_POSITION_INSIDE, 0.64, 0.14, 0.04, kBackground,
             kInk, 1, 0, 0, PLINT(n), opts.data(), 0.8, 0.75, 2.2, 0.0, textColours.data(),
             texts.data(), colours.data(), patterns.data(), boxScales.data(), boxWidths.data(),
             colours.data(), styles.data(), widths.data(), colours.data(), symbolScales.data(),
             symbolNumbers.data(), symbols.data());
}

// "; c_max 0.1234", or over the lattices "; c_max 0.1234 to 0.2345".
std::string latticeText(const MapView& v) {
  double low = HUGE_VAL, high = -HUGE_VAL;
  for (const MapLattice* l : v.lattices.built()) {
    low = std::min(low, l->cMax);
    high = std::max(high, l->cMax);
  }
  if (!(low <= high)) {
    return "";
  }
  return "; c_max " + fixed("%.4f", low) + (high > low ? " to " + fixed("%.4f", high) : "");
}

// The title: the map, CONFIG's values, and what the cells say.
void drawTitle(plstream& pls, const MapView& v) {
  const MapTable& t = v.table;
  const SphereConfig& c = t.grid.base;
  std::string axes;
  for (const MapAxis& a : t.grid.axes) {
    axes += " " + a.text();
  }
  char config[200];
  std::snprintf(config, sizeof config,
                "CONFIG: NZ %d, NXY %d, FD %g, KS %g, KD %g, MLF %g, STMM %d, DRAG %g", c.nz, c.nxy,
                c.forceDamp, c.ks, c.kd, c.maxLengthFactor, c.stretchedToMaxMode, c.drag);
  const int done = t.cellsDone(), stable = t.stableCount();
  const std::string counts = std::to_string(done) + " cells: " + std::to_string(stable) +
                             " stable, " + std::to_string(done - stable) + " unstable; push " +
                             std::to_string(t.grid.script.pushTicks) + " ticks, then " +
                             std::to_string(t.grid.script.freeTicks) + latticeText(v);
  pls.col0(kInk);
  pls.schr(0, 1.0);
  pls.mtex("t", 5.2, 0.0, 0.0, ("quivel-lab --map" + axes).c_str());
  pls.schr(0, 0.85);
  pls.mtex("t", 3.4, 0.0, 0.0, config);
  pls.mtex("t", 1.8, 0.0, 0.0, counts.c_str());
}

void drawAxes(plstream& pls, const MapView& v) {
  const MapGrid& g = v.table.grid;
  pls.col0(kInk);
  pls.schr(0, 0.9);
  // A logarithmic axis labelled in powers of ten; a lattice's in whole numbers.
  const auto options = [](const AxisScale& s, bool vertical) {
    std::string o = s.log ? "bcnstl" : "bcnst";
    return vertical ? o + "v" : o;
  };
  const MapAxis* second = v.line ? nullptr : &g.axes[1];
  pls.prec(g.axes[0].lattice() ? 1 : 0, 0);
  pls.box(options(v.ax, false).c_str(), 0, 0, "", 0, 0);
  pls.prec(second && second->lattice() ? 1 : 0, 0);
  pls.box("", 0, 0, options(v.ay, true).c_str(), 0, 0);
  pls.prec(0, 0);
  pls.mtex("b", 3.2, 0.5, 0.5, g.axes[0].name());
  pls.mtex("l", 3.6, 0.5, 0.5,
           v.line ? "largest mode's factor per tick (above 1: grows)" : g.axes[1].name());
}

// The vertical range of a line: the factor over the cells, with 1 in view.
Span lineRange(const MapTable& t) {
  double low = 1.0, high = 1.0;
  for (const MapCell& c : t.cells) {
    if (c.done() && std::isfinite(c.largestModePerTick)) {
      low = std::min(low, c.largestModePerTick);
      high = std::max(high, c.largestModePerTick);
    }
  }
  const double pad = 0.06 * std::max(high - low, 1e-3);
  Span s;
  s.low = low - pad;
  s.high = high + pad;
  return s;
}

}  // namespace

Outcome plotMap(const std::string& path, const MapTable& table, MapLattices& lattices) {
  if (Outcome writable = plotFileWritable(path); !writable) {
    return writable;
  }
  const MapGrid& g = table.grid;
  MapView v{table,       lattices, mapShades(table), scaleOf(g.axes[0]),
            AxisScale(), Span(),   Span(),           g.axes.size() == 1};
  if (!v.line) {
    v.ay = scaleOf(g.axes[1]);
  }
  v.x = v.ax.span;
  v.y = v.line ? lineRange(table) : v.ay.span;
  v.limitsInView =
      !limitsOf(g.axes[0], v.ax).empty() || (!v.line && !limitsOf(g.axes[1], v.ay).empty());

  PlotImage image;
  {
    plstream pls;
    pls.sdev("pngcairo");
    pls.sfile(image.stream());
    pls.spage(0, 0, 1300, 900, 0, 0);
    pls.scmap0n(kColourCount);
    for (int k = 0; k < kColourCount; ++k) {
      pls.scol0(k, kPalette[k].r, kPalette[k].g, kPalette[k].b);
    }
    pls.init();
    pls.adv(0);
    pls.vpor(0.07, 0.62, 0.10, 0.86);
    pls.wind(v.x.low, v.x.high, v.y.low, v.y.high);
    drawCells(pls, v);
    if (v.line) {
      drawLineCurves(pls, v);
    } else {
      drawBoundContours(pls, v);
    }
    drawLimits(pls, v);
    drawDisagreements(pls, v);
    drawConfigPoint(pls, v);
    drawAxes(pls, v);
    drawTitle(pls, v);
    drawLegend(pls, v);
  }  // the plstream ends here, and with it the picture
  return image.writeTo(path);
}
