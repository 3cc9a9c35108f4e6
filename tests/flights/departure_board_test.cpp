#include "flights/departure_board.h"

#include "flights/wing_fixture.h"

namespace {

using State = game::DepartureBoard::State;

class DepartureBoardTest : public testing_support::WingFixture {
 protected:
  State state(int i) const { return game::DepartureBoard::StateOf(*control, i); }
  // The shipped board of wing 0 and the text of its row `i`.
  std::string row(int i) const {
    const auto* board = wing->parent()->find("Set/Board")->getComponent<game::DepartureBoard>();
    return board->rows.at(static_cast<std::size_t>(i))->text;
  }
};

}  // namespace

TEST_F(DepartureBoardTest, each_row_follows_its_plane_through_the_flight_cycle) {
  control->AddPlane();
  steps(1);
  EXPECT_EQ(state(0), State::Boarding);
  EXPECT_EQ(state(1), State::Waiting);
  EXPECT_EQ(state(2), State::NotBought);
  EXPECT_EQ(row(0), "101  BOARDING");
  EXPECT_EQ(row(2), "");

  // Seats full (shown aboard after the counter's delay), tank not yet.
  board(10);
  seconds(game::Airport::refreshDelay + 0.2f);
  EXPECT_EQ(state(0), State::Fuelling);
  fuel(6);
  ASSERT_GE(until([&] { return control->isWait; }, 10.0f), 0.0f);
  steps(1);
  EXPECT_EQ(row(0), "101  READY");

  send();
  seconds(2.2f);  // off along the route; the second plane moves up and boards
  EXPECT_EQ(state(0), State::Departed);
  EXPECT_EQ(row(0), "101  DEPARTED");
  ASSERT_GE(until([&] { return state(1) == State::Boarding; }, 8.0f), 0.0f);
  steps(1);
  EXPECT_EQ(row(1), "102  BOARDING");
}

// A wing whose planes zone is not paid yet keeps its planes switched off with their control, the
// first plane switched on inside: the board stays blank rather than call it departed.
TEST_F(DepartureBoardTest, a_wing_whose_planes_are_not_built_shows_a_blank_board) {
  steps(1);
  ASSERT_EQ(row(0), "101  BOARDING");
  control->gameObject().setActive(false);
  steps(1);
  EXPECT_EQ(state(0), State::NotBought);
  EXPECT_EQ(row(0), "");
  control->gameObject().setActive(true);
  steps(1);
  EXPECT_EQ(row(0), "101  BOARDING");
}

TEST_F(DepartureBoardTest, a_board_without_its_control_or_rows_is_named_by_the_checker) {
  auto& o = world->createObject("Board");
  auto& b = o.addComponent<game::DepartureBoard>();
  struct Problems : engine::LayoutCheck {
    std::vector<std::string> fields;
    void problem(const std::string& field, const std::string&) override { fields.push_back(field); }
  } out;
  world->registry().find("DepartureBoard")->check(b, out);
  EXPECT_EQ(out.fields, (std::vector<std::string>{"control", "rows"}));
  b.onFrame();  // and it draws nothing rather than fail
}
