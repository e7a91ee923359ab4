/*
 * Checks that RefreshOpenWindows walks a WindowRegistry in registration order, calling
 * RefreshQuotes on single-stock windows and RedrawGraph on graph windows, both types given as
 * template arguments. The fakes append to one shared log, so the log's order is the call order.
 * The registry also holds a window of neither type, one deleted before the walk and one deleted by
 * another window's refresh during it, and none of these three may appear in the log.
 */
#include "OpenWindowRefresh.h"
#include "WindowRegistry.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Stand-ins for the single stock and graph windows: they log their refreshes, and a refresh may do
// what a window may do in the middle of the walk (close another window).
class FakeSingleStock : public QWidget {
  Q_OBJECT

 public:
  // log_ is held by reference, so the fake must not outlive the list it writes to.
  FakeSingleStock(QStringList& log, QString name) : log_(log), name_(std::move(name)) {}
  void RefreshQuotes() {
    log_.append(name_ + QStringLiteral(" RefreshQuotes"));
    // Lets a refresh act in the middle of the walk; empty by default.
    if (duringRefresh) duringRefresh();
  }
  std::function<void()> duringRefresh;

 private:
  QStringList& log_;
  QString name_;
};

class FakeGraph : public QWidget {
  Q_OBJECT

 public:
  FakeGraph(QStringList& log, QString name) : log_(log), name_(std::move(name)) {}
  void RedrawGraph() { log_.append(name_ + QStringLiteral(" RedrawGraph")); }

 private:
  QStringList& log_;
  QString name_;
};

TEST(RefreshOpenWindows, RefreshesSingleStockAndGraphWindowsInRegistryOrder) {
  QStringList log;
  WindowRegistry registry;
  auto* graph1 = new FakeGraph(log, QStringLiteral("graph 1"));
  auto* single1 = new FakeSingleStock(log, QStringLiteral("single 1"));
  auto* report = new QWidget;
  auto* gone = new FakeGraph(log, QStringLiteral("gone"));
  auto* single2 = new FakeSingleStock(log, QStringLiteral("single 2"));
  auto* closedMeanwhile = new FakeGraph(log, QStringLiteral("closed meanwhile"));
  registry.RegisterWindow(QStringLiteral("Graphs Window (1)"), graph1);
  registry.RegisterWindow(QStringLiteral("Single Stock List - A"), single1);
  registry.RegisterWindow(QStringLiteral("Latest Quotes"), report);
  registry.RegisterWindow(QStringLiteral("Graphs Window (2)"), gone);
  registry.RegisterWindow(QStringLiteral("Single Stock List - B"), single2);
  registry.RegisterWindow(QStringLiteral("Graphs Window (3)"), closedMeanwhile);
  delete gone;  // closed, but its item not yet removed
  // closedMeanwhile is registered after single2, so the walk reaches its entry only after this
  // deletion.
  single2->duringRefresh = [&closedMeanwhile] { delete closedMeanwhile; };

  RefreshOpenWindows<FakeSingleStock, FakeGraph>(registry);

  EXPECT_EQ(log, (QStringList{QStringLiteral("graph 1 RedrawGraph"), QStringLiteral("single 1 RefreshQuotes"),
                              QStringLiteral("single 2 RefreshQuotes")}));
  // Only the four surviving windows are deleted here; the other two already are.
  for (QWidget* window : std::initializer_list<QWidget*>{graph1, single1, report, single2}) delete window;
}

}  // namespace

#include "OpenWindowRefreshTest.moc"
