#pragma once
// After a store commits: makes the files written so far outlast the program. The browser build's
// data folder lives in memory backed by IndexedDB, so it is written back there (asynchronously, by
// the page); on the desktop a commit is on disk already and this does nothing.
namespace engine {

void PersistFiles();

}  // namespace engine
