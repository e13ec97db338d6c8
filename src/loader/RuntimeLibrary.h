// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <tuple>
#include <type_traits>

namespace pendrel::loader {

// One call of a library: its name and the member of the table that holds it, typed from the
// library's own declaration (decltype(&::pa_stream_write)), so that a call made through the table is
// checked like a linked one.
template <typename Table, typename Function> struct Symbol {
    const char* name;
    Function Table::*member;
};

// Opens `file` for the life of the process (its threads and callbacks may run until exit); null, with
// the reason in *error, when it cannot. `what` names the library in that reason.
void* openLibrary(const char* file, const char* what, std::string* error);
// The address of `name` in `library`, or null.
void* findSymbol(void* library, const char* name);
std::string missingSymbol(const char* what, const char* name);

// Inside a table's struct: one member per call of CALLS (an X-macro list of the library's functions),
// typed from the library's own declaration, and the list of them as data for loadTable. The struct
// adds `file` and `what`.
#define PENDREL_LOADER_MEMBER(name) decltype(&::name) name = nullptr;
#define PENDREL_LOADER_SYMBOL(name) ::pendrel::loader::Symbol{#name, &Self::name},
#define PENDREL_LIBRARY_TABLE(Table, CALLS)                                                                  \
    using Self = Table;                                                                                      \
    CALLS(PENDREL_LOADER_MEMBER)                                                                             \
    static constexpr auto symbols() {                                                                        \
        return std::tuple{CALLS(PENDREL_LOADER_SYMBOL)};                                                     \
    }

template <typename Table> struct Loaded {
    Table table;
    std::string error;
    bool ok = false;
};

// Fills a Table from its library. A Table names its library in `file` and `what` and lists its
// calls in `symbols()`, a tuple of Symbol; the first call missing ends the look-up.
template <typename Table> Loaded<Table> loadTable() {
    Loaded<Table> result;
    void* library = openLibrary(Table::file, Table::what, &result.error);
    if (!library)
        return result;
    const auto lookUp = [&](const auto& symbol) {
        using Function = std::remove_reference_t<decltype(result.table.*(symbol.member))>;
        result.table.*(symbol.member) = reinterpret_cast<Function>(findSymbol(library, symbol.name));
        if (result.table.*(symbol.member))
            return true;
        result.error = missingSymbol(Table::what, symbol.name);
        return false;
    };
    result.ok =
        std::apply([&](const auto&... symbols) { return (lookUp(symbols) && ...); }, Table::symbols());
    return result;
}

// The one table of a library, loaded on first use from any thread; null, with the reason in *error,
// when the library is missing or lacks a call. Later calls return the same table at once.
template <typename Table> const Table* loadOnce(std::string* error) {
    static const Loaded<Table> loaded = loadTable<Table>(); // thread-safe, once
    if (!loaded.ok && error)
        *error = loaded.error;
    return loaded.ok ? &loaded.table : nullptr;
}

} // namespace pendrel::loader
