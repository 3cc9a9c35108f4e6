// The web host: the game as a page's program, built with emscripten. The page (web/index.html)
// holds the canvas; the host makes a WebGL 2 context on it, turns the browser's touch, mouse,
// keyboard and page-life events into the frame loop's input and pauses, drives the loop from
// the browser's animation frames and keeps the saves in a folder that web/pre.js mounted on
// IndexedDB before main() runs. What game to start comes from the caller (app/web_main.cpp).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/storage.h"
#include "platform/world.h"

namespace host {

// What the page gives the game it starts.
struct PageSetup {
  engine::Storage* storage = nullptr;  // the save folder's way into the browser's storage
  std::filesystem::path resourceDir;   // packed into game.data
  std::filesystem::path saveDir;       // mirrored into IndexedDB
  bool developer = false;              // the page was opened with ?dev: the developer keys work
};

// Starts the world, or returns null with `error` set (the page then says so in place of it).
using WorldStarter = std::function<std::unique_ptr<engine::World>(const PageSetup&, std::string& error)>;

// Starts the game on the page and hands the frames to the browser; returns main()'s exit code
// (0 while the page plays on, 1 when the game could not start).
int runPage(const WorldStarter& start);

// Asks the browser, once per page, to keep the saves when it runs short of space; without it
// a browser may clear the storage of a site it thinks little used.
void keepSavesForGood();

}  // namespace host
