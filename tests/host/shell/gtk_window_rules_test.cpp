// Two rules of the desktop shell's windows that need no display: which
// edge a press on a frameless window's band resizes, and what a window
// answers about a maximise the window manager has not yet reported.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "shell/gtk/requested_state.hpp"
#include "shell/gtk/resize_edges.hpp"

namespace {

using shell::RequestedState;
using shell::resize_edge_at;
using shell::ResizeEdge;

TEST(ResizeEdges, APressOnTheBandPicksTheEdgeOrCorner) {
  // A 200 x 100 window with a 4-pixel band and 16-pixel corners.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double x, y;
    ResizeEdge edge;
  };
  const Case cases[] = {
      {100, 50, ResizeEdge::NoEdge},      // the page
      {4, 4, ResizeEdge::NoEdge},         // just inside the band
      {195.9, 95.9, ResizeEdge::NoEdge},  // just inside at the far side
      {0, 50, ResizeEdge::West},         {3.9, 50, ResizeEdge::West},      {199, 50, ResizeEdge::East},
      {196, 50, ResizeEdge::East},       {100, 0, ResizeEdge::North},      {100, 99, ResizeEdge::South},
      {0, 0, ResizeEdge::NorthWest},     {15, 1, ResizeEdge::NorthWest},  // along the top, still the corner
      {1, 15, ResizeEdge::NorthWest},    {16, 1, ResizeEdge::North},      // past the corner
      {199, 0, ResizeEdge::NorthEast},   {184, 2, ResizeEdge::NorthEast},  {0, 99, ResizeEdge::SouthWest},
      {199, 99, ResizeEdge::SouthEast},  {198, 84, ResizeEdge::SouthEast}, {198, 83, ResizeEdge::East},
      {-1, 50, ResizeEdge::NoEdge},      {200, 50, ResizeEdge::NoEdge},  // outside the window
      {100, 100, ResizeEdge::NoEdge},    {nan, 50, ResizeEdge::NoEdge},    {50, nan, ResizeEdge::NoEdge},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resize_edge_at(c.x, c.y, 200, 100, 4, 16), c.edge) << c.x << "," << c.y;
  }
}

TEST(ResizeEdges, NoBandOrNoSizeResizesNothing) {
  // A maximised window has its band taken away.
  EXPECT_EQ(resize_edge_at(0, 0, 200, 100, 0, 16), ResizeEdge::NoEdge);
  EXPECT_EQ(resize_edge_at(0, 0, 0, 0, 4, 16), ResizeEdge::NoEdge);
  EXPECT_EQ(resize_edge_at(0, 0, -5, 100, 4, 16), ResizeEdge::NoEdge);
}

TEST(RequestedState, TheRequestAnswersUntilReportedOrHalfASecondHasPassed) {
  using namespace std::chrono_literals;
  const RequestedState::Clock::time_point t0{std::chrono::seconds(100)};
  struct Case {
    const char* what;
    bool wanted;
    bool reported;
    std::chrono::milliseconds after;
    bool settle;
    bool answer;
  };
  const Case cases[] = {
      {"maximise asked, not yet reported", true, false, 0ms, false, true},
      {"still waiting at 499 ms", true, false, 499ms, false, true},
      {"the manager refused: after 500 ms the window's own state", true, false, 500ms, false, false},
      {"restore asked while maximised", false, true, 80ms, false, false},
      {"reported: the report wins even within the wait", true, false, 10ms, true, false},
      {"reported maximised", true, true, 10ms, true, true},
  };
  for (const Case& c : cases) {
    RequestedState state;
    state.request(c.wanted, t0);
    if (c.settle) state.settled();
    EXPECT_EQ(state.answer(c.reported, t0 + c.after), c.answer) << c.what;
  }
  // Nothing asked: the window's own state.
  RequestedState idle;
  EXPECT_TRUE(idle.answer(true, t0));
  EXPECT_FALSE(idle.answer(false, t0));
  // A later request starts its own wait.
  RequestedState twice;
  twice.request(true, t0);
  twice.request(false, t0 + 400ms);
  EXPECT_FALSE(twice.answer(true, t0 + 800ms));
  EXPECT_TRUE(twice.answer(true, t0 + 900ms));
}

}  // namespace
