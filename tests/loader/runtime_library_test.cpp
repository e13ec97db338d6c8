// SPDX-License-Identifier: GPL-3.0-or-later
#include "loader/RuntimeLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// Declared, never defined: a call the C library does not have.
extern "C" int pendrel_no_such_call(int);

namespace {

// Loads tables of C library functions at run time and checks what comes back: a usable table, or
// null with a reason in the error string. Each call list is an X-macro handed to
// PENDREL_LIBRARY_TABLE, and loadOnce takes the resulting struct as its type argument. Three
// structs cover success, a call that is not there and a file that is not there.
#define C_CALLS(X) X(strlen) X(atoi)
#define LACKING_CALLS(X) X(strlen) X(pendrel_no_such_call)

// Tables built as libpulse's and libjack's are, over the C library.
struct CLibrary {
    PENDREL_LIBRARY_TABLE(CLibrary, C_CALLS)
    static constexpr const char* file = "libc.so.6";
    static constexpr const char* what = "the C library";
};

struct LackingLibrary {
    // strlen is found in the same file, so the expected error can name only the second call.
    PENDREL_LIBRARY_TABLE(LackingLibrary, LACKING_CALLS)
    static constexpr const char* file = "libc.so.6";
    static constexpr const char* what = "the C library";
};

struct AbsentLibrary {
    PENDREL_LIBRARY_TABLE(AbsentLibrary, C_CALLS)
    static constexpr const char* file = "libpendrel-absent.so.0";
    static constexpr const char* what = "the absent library";
};

TEST(RuntimeLibrary, every_call_is_found_and_callable_through_its_typed_member) {
    std::string error;
    const CLibrary* c = pendrel::loader::loadOnce<CLibrary>(&error);
    ASSERT_NE(c, nullptr) << error;
    EXPECT_EQ(c->strlen("click"), 5u);
    EXPECT_EQ(c->atoi("120"), 120);
    // Once per process: the same table again.
    EXPECT_EQ(pendrel::loader::loadOnce<CLibrary>(nullptr), c);
}

TEST(RuntimeLibrary, a_library_lacking_a_call_is_refused_and_names_it) {
    std::string error;
    EXPECT_EQ(pendrel::loader::loadOnce<LackingLibrary>(&error), nullptr);
    EXPECT_EQ(error, "the C library lacks pendrel_no_such_call");
}

TEST(RuntimeLibrary, a_missing_library_is_refused_with_the_loaders_reason) {
    std::string error;
    EXPECT_EQ(pendrel::loader::loadOnce<AbsentLibrary>(&error), nullptr);
    // rfind from position 0 can match only at the start, so this is a prefix check. The rest is
    // the loader's own wording, in which only the file name is looked for.
    EXPECT_EQ(error.rfind("the absent library could not be loaded: ", 0), 0u) << error;
    EXPECT_NE(error.find("libpendrel-absent.so.0"), std::string::npos) << error;
}

} // namespace
