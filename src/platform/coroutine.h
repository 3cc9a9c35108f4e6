// The coroutine library under one name: the standard header where the C++ library has it, its
// experimental forerunner where it does not (the web toolchain's libc++). Code uses
// engine::coro::* only.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::coro
#endif
