/*
 * Pins down how an animator stores named parameters and how its controller is loaded from level
 * data. Bool and float setters write to one shared list, where a name has a single value that
 * either getter can read. Reading a name that was never set gives false or zero. Animators are
 * made in a fresh world, except in the last test, which builds one through the component registry.
 */
#include "platform/animator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/registry.h"
#include "platform/world.h"

using namespace engine;

TEST(Animator, never_set_parameters_read_false_and_zero) {
  World w;
  auto& a = w.createObject("Model").addComponent<Animator>();
  EXPECT_FALSE(a.getBool("Walk"));
  EXPECT_EQ(a.getFloat("Speed"), 0.0f);
  EXPECT_FALSE(a.hasParameter("Walk"));
  EXPECT_TRUE(a.parameters().empty());
  EXPECT_TRUE(a.controller.empty());
}

TEST(Animator, parameters_keep_their_values_by_name) {
  World w;
  auto& a = w.createObject("Model").addComponent<Animator>();
  a.setBool("Walk", true);
  a.setFloat("Speed", 0.75f);
  a.setBool("Hand", false);
  EXPECT_TRUE(a.getBool("Walk"));
  EXPECT_EQ(a.getFloat("Speed"), 0.75f);
  EXPECT_FALSE(a.getBool("Hand"));
  EXPECT_TRUE(a.hasParameter("Hand"));  // set to false still counts as set
  EXPECT_FALSE(a.getBool("walk"));      // names are case-sensitive

  // Setting a known name again changes it in place.
  a.setBool("Walk", false);
  a.setFloat("Speed", 0.0f);
  a.setFloat("Speed", 1.0f);
  EXPECT_FALSE(a.getBool("Walk"));
  EXPECT_EQ(a.getFloat("Speed"), 1.0f);
  // Five further writes to known names add no entries, and the list keeps the order of first
  // setting: Walk, Speed, Hand.
  ASSERT_EQ(a.parameters().size(), 3u);
  EXPECT_EQ(a.parameters()[0].name, "Walk");
  EXPECT_TRUE(a.parameters()[0].isBool);
  EXPECT_FALSE(a.parameters()[1].isBool);
}

TEST(Animator, one_name_holds_one_value_whichever_way_it_is_read) {
  World w;
  auto& a = w.createObject("Model").addComponent<Animator>();
  a.setFloat("Speed", 0.4f);
  // Any value but zero reads as true, here 0.4; true in turn reads back as 1.
  EXPECT_TRUE(a.getBool("Speed"));
  a.setBool("Speed", false);
  EXPECT_EQ(a.getFloat("Speed"), 0.0f);
  a.setBool("Car", true);
  EXPECT_EQ(a.getFloat("Car"), 1.0f);
  EXPECT_EQ(a.parameters().size(), 2u);
}

TEST(Animator, level_data_names_the_controller) {
  ComponentRegistry r;
  registerAnimationComponents(r);
  const KindInfo* kind = r.find("Animator");
  ASSERT_NE(kind, nullptr);
  ASSERT_NE(kind->field("controller"), nullptr);
  EXPECT_EQ(kind->field("controller")->typeName, "string");
  auto made = kind->make();
  // A load error fails the test; deferred lookups are dropped, as a plain string refers to no
  // object.
  struct NoIssues : LoadContext {
    void error(const std::string& m) override { ADD_FAILURE() << m; }
    void resolveLater(std::string, std::function<std::string(GameObject*)>) override {}
  } ctx;
  kind->field("controller")->load(*made, Json("worker"), ctx);
  EXPECT_EQ(static_cast<Animator&>(*made).controller, "worker");
}
