// Figures of the graph view on 2,000 nodes and 10,000 edges: a full repaint beside a floor that
// draws the same primitives with QPainter straight into the same image, a drag of 100 selected
// nodes across the view, a rubber band over half the graph, and 10,000 node hit tests.
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "GSubClass.h"
#include "clsTimer.h"
#include "graphcore.h"
#include "platform/com/activation.h"
#include "platform/module.h"
#include "qtpainting.h"
#include "platform/imagelist.h"

using namespace graphview;
using Clock = std::chrono::steady_clock;

namespace {

// Fractional milliseconds since start. Clock is the steady clock, so a change of the system time
// during a run cannot bend the figure.
double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes the fastest run rather than the mean, since other load on the machine can only add time to
// a run.
template <class Body>
double best(int runs, Body&& body) {
  // Larger than any real duration, so the first run replaces it; with runs at 0 it would be
  // returned as it is.
  double fastest = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    body();
    fastest = std::min(fastest, millisecondsSince(start));
  }
  return fastest;
}

}  // namespace

int main(int argc, char** argv) {
  // The last argument 0 keeps a platform already chosen in the environment. It has to come before
  // QApplication, which picks its platform while it is constructed.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  platform::Module subclasser;
  if (!subclasser.open(FG_SUBCLASSER_LIBRARY)) {
    std::fprintf(stderr, "%s\n", subclasser.error().c_str());
    return 1;
  }
  auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(subclasser.symbol("DllGetClassObject"));
  // Makes an object through the library's class factory, not through CoCreateInstance, so no
  // registration is needed. The factory is released at once; the reference to the new object
  // passes to the caller.
  auto create = [&](const CLSID& clsid, const IID& iid) {
    IClassFactory* factory = nullptr;
    getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    void* object = nullptr;
    factory->CreateInstance(nullptr, iid, &object);
    factory->Release();
    return object;
  };
  QWidget window;
  window.resize(2000 + 20, 1400 + 20);
  QtTextMetrics metrics;
  Services services;
  services.window = platform::windowHandle(&window);
  services.subclass = static_cast<GSubClass*>(create(CLSID_GSubClass, IID_GSubClass));
  services.makeTimer = [&] { return static_cast<clsTimer*>(create(CLSID_clsTimer, IID_clsTimer)); };
  services.metrics = &metrics;
  services.imageLists = &QtImageLists::instance();
  GraphCore core(services);
  services.subclass->Release();
  core.enabled = true;
  core.backColor = 0xFFFFFF;
  core.resize();

  // 2,000 nodes on a grid of 50 x 40 and 10,000 edges between near and far nodes.
  constexpr int kColumns = 50;
  constexpr int kRows = 40;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const std::string key = "P" + std::to_string(row * kColumns + column);
      // Keys count along the rows and the image cycles through 1 to 4: row 1, column 2 gives P52
      // at (80, 35) with image 1 + 3 % 4 = 4.
      core.addNode(key, 1 + (row + column) % 4, "", column * 40, row * 35);
    }
  }
  // A fixed seed draws the same edges, and later the same sequence of random numbers, on every
  // run, so figures can be compared.
  std::mt19937 random(7);
  // Runs on the number of edges stored, not on tries, because a pair that is already present is
  // skipped. Both ends may come out as the same node, which gives an edge from a node to itself.
  while (core.edges().size() < 10000) {
    const int from = static_cast<int>(random() % (kColumns * kRows));
    const int to = static_cast<int>(random() % (kColumns * kRows));
    const std::string a = "P" + std::to_string(from);
    const std::string b = "P" + std::to_string(to);
    if (core.edges().find(edgeKey(a, b)) == nullptr) core.addEdge(a, b);
  }
  const platform::Rect client = platform::clientRect(services.window);
  std::printf("graph: %zu nodes, %zu edges, client %d x %d\n", core.nodes().size(), core.edges().size(), client.right,
              client.bottom);

  QImage image(client.right, client.bottom, QImage::Format_ARGB32_Premultiplied);
  // The painter and canvas are made inside the timed body, as the floor makes its painter, so both
  // figures include that cost.
  const double repaint = best(5, [&] {
    QPainter painter(&image);
    QtCanvas canvas(painter, nullptr);
    core.paint(canvas, client, true);
  });

  // The floor: the same primitives, drawn from positions worked out beforehand.
  struct Shape {
    QPoint icon;
    QRect label;
    QString text;
    int image;
  };
  // Label rectangles and QString texts are prepared here, outside the timing, so the floor pays
  // for drawing alone.
  std::vector<Shape> shapes;
  for (const auto& [key, node] : core.nodes().items()) {
    const platform::Rect l = core.graphToClientRect(core.labelRect(*node));
    shapes.push_back({QPoint(node->x, node->y), QRect(l.left, l.top, l.right - l.left, l.bottom - l.top),
                      QString::fromStdString(node->label), node->imageIndex});
  }
  struct Line {
    QPoint from, to;
    std::vector<platform::Point> arrow;
  };
  std::vector<Line> lines;
  for (const auto& [key, edge] : core.edges().items()) {
    const platform::Point c = core.centerPoint(*core.nodes().find(edge->fromNode));
    platform::Point end{};
    // Edges from a node to itself and edges without an end point are left out, so the floor can
    // draw fewer lines than the graph has edges.
    if (edge->fromNode == edge->toNode || !core.edgeEndPoint(*edge, end)) continue;
    ArrowShape head;
    head.tip = end;
    // The head points along the line from the centre of the source node to the tip.
    head.angle = modMath::Angle(c, end);
    lines.push_back({QPoint(c.x, c.y), QPoint(end.x, end.y), head.polygon()});
  }
  const int32_t iconList = QtImageLists::instance().defaultImageList();
  std::vector<QImage> iconImages;
  // Position i holds image i of the list, so a node's imageIndex is used below as a zero-based
  // subscript without a lookup in the list for each node.
  for (int32_t i = 0; i < platform::imageListCount(iconList); ++i) iconImages.push_back(*platform::imageListImage(iconList, i));
  const std::vector<QImage>* icons = &iconImages;
  const QFont font = toQFont(*core.nodeFont);
  const double floor = best(5, [&] {
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    // A pen of width 0 is cosmetic in Qt: one pixel wide whatever the transform.
    painter.setPen(QPen(Qt::black, 0));
    for (const Line& line : lines) {
      painter.drawLine(line.from, line.to);
      QPolygon polygon;
      for (const auto& p : line.arrow) polygon << QPoint(p.x, p.y);
      QPainterPath path;
      path.addPolygon(polygon);
      painter.fillPath(path, Qt::black);
    }
    painter.setFont(font);
    // Icons and labels come after all the lines, so the white box behind each label covers the
    // edges that run beneath it.
    for (const Shape& shape : shapes) {
      painter.drawImage(shape.icon, (*icons)[static_cast<size_t>(shape.image)]);
      painter.fillRect(shape.label, Qt::white);
      painter.drawText(shape.label, Qt::AlignCenter, shape.text);
    }
  });
  std::printf("full repaint:        %8.2f ms   floor %8.2f ms   ratio %.2f\n", repaint, floor, repaint / floor);

  // A drag of 100 selected nodes across the view: start, 100 drag-over steps, drop.
  int selected = 0;
  for (const auto& [key, node] : core.nodes().items()) {
    // The counter goes up for every node, but only the first 100 in the order of items() are
    // selected.
    if (selected++ < 100) core.setNodeSelected(*node, true);
  }
  DataObject data;
  // Plays a whole drag inside one call, from dragStart through the steps to dragDrop and
  // dragComplete, with no pointer or event loop, so only the core's own work is timed.
  struct Drag final : DragServices {
    GraphCore* core;
    DataObject* data;
    bool dragDetect(platform::Point) override { return true; }
    void runNodeDrag(const platform::Rect&) override {
      int32_t allowed = 3;
      core->dragStart(*data, allowed);
      int32_t effect = 2;
      // Both ends count, which makes 101 steps: from (20, 20) at step 0 to 20 + 100 * 10 = 1020
      // and 20 + 100 * 5 = 520, the point of the drop.
      for (int step = 0; step <= 100; ++step) {
        const float x = 20.0f + step * 10.0f;
        core->dragOver(*data, effect, 1, 0, x, 20.0f + step * 5.0f, step == 0 ? 0 : 2,
                       platform::Point{static_cast<int32_t>(x), 600});
      }
      core->dragDrop(*data, effect, 1, 0, 1020.0f, 520.0f);
      core->dragComplete(effect);
    }
  } drag;
  // Both pointers must be set before the mouse goes down, since runNodeDrag uses them unchecked.
  drag.core = &core;
  drag.data = &data;
  core.services().drag = &drag;
  core.allowNodeDrag = true;
  const auto dragStart = Clock::now();
  core.mouseDown(1, 0, 20, 20);  // P0 at (0, 0) is selected
  core.mouseUp(1, 0, 1020, 520);
  const double dragTime = millisecondsSince(dragStart);
  // The divisor 102 is the 101 steps plus the drop; the time also includes the mouse calls,
  // dragStart and dragComplete.
  std::printf("drag of 100 nodes:   %8.2f ms   (101 drag-over steps and the drop, %.3f ms a step)\n", dragTime,
              dragTime / 102);

  // A rubber band over half the graph.
  core.deselectAllNodes();
  const auto bandStart = Clock::now();
  // The band is pulled from the bottom right up to x = 1000, half of the grid's 50 * 40 = 2000.
  // The press at 1999 lies right of the last grid icon, which spans 1960 to 1992.
  core.mouseDown(1, 0, 1999, 1399);
  core.mouseMove(1, 0, 1000, 0);
  core.mouseMove(1, 0, 1000, 0);
  core.mouseUp(1, 0, 1000, 0);
  const double band = millisecondsSince(bandStart);
  std::printf("rubber band (half):  %8.2f ms   %d nodes selected\n", band, core.selNodeCount());

  // 10,000 hit tests at random points of the view.
  std::uniform_real_distribution<float> xs(0, static_cast<float>(client.right));
  std::uniform_real_distribution<float> ys(0, static_cast<float>(client.bottom));
  std::vector<std::pair<float, float>> points(10000);
  // All points are drawn before the clock starts, and the index test and the scan both use this
  // same set.
  for (auto& p : points) p = {xs(random), ys(random)};
  core.nodeHitTest(1, 1);  // builds the index once
  int hits = 0;
  const auto hitStart = Clock::now();
  for (const auto& [x, y] : points) hits += core.nodeHitTest(x, y) != nullptr ? 1 : 0;
  const double hitTime = millisecondsSince(hitStart);
  // The floor of a scan: every node's icon rectangle tested against every point.
  const auto scanStart = Clock::now();
  int scanned = 0;
  for (const auto& [x, y] : points) {
    for (const auto& [key, node] : core.nodes().items()) {
      // The right and bottom borders are outside: a node at x = 40 takes 40 up to but not
      // including 72. The break counts a point once even where icons overlap, while a miss costs a
      // test of all 2,000 nodes.
      if (x >= node->x && x < node->x + 32 && y >= node->y && y < node->y + 34) {
        ++scanned;
        break;
      }
    }
  }
  const double scanTime = millisecondsSince(scanStart);
  // Milliseconds times 1000 are microseconds, shared among 10,000 calls: 5 ms in all is 0.5 us
  // each.
  std::printf("10,000 NodeHitTest:  %8.2f ms   (%.2f us each, %d hits; a bare scan of every node %.2f ms, %d)\n",
              hitTime, hitTime * 1000 / 10000, hits, scanTime, scanned);
  return 0;
}
