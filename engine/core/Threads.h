#pragma once
// Whether this build can start threads. The browser build has none (threads there need a
// cross-origin-isolated page): the worker pool, the resource loader and the SDK stand-ins then run
// their jobs inline, on the thread that hands them over.
namespace engine {

bool ThreadsAvailable();

}  // namespace engine
