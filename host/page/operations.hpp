// Every operation the page may ask of the host, with its handler. This table
// is the whole grant: a name that is not in it is refused before anything
// else of the request is read. A new operation gets its handler beside the
// code of its kind, a declaration here and one row in the table; the page's
// side of it is in bridge.js.
#pragma once

#include "bridge.hpp"

#include <array>
#include <string_view>

namespace zv {

struct App;

// Answers through `reply`, now or later; `args` is nullptr or an object.
using Handler = void (*)(App& app, JSCValue* args, const ReplyPtr& reply);

// shell.cpp
void op_shell_open(App& app, JSCValue* args, const ReplyPtr& reply);
// save_dialog.cpp
void op_dialog_save(App& app, JSCValue* args, const ReplyPtr& reply);
// downloads.cpp
void op_write_text_file(App& app, JSCValue* args, const ReplyPtr& reply);
// window.cpp
void op_window_minimize(App& app, JSCValue* args, const ReplyPtr& reply);
void op_window_maximize(App& app, JSCValue* args, const ReplyPtr& reply);
void op_window_unmaximize(App& app, JSCValue* args, const ReplyPtr& reply);
void op_window_is_maximized(App& app, JSCValue* args, const ReplyPtr& reply);
void op_window_close(App& app, JSCValue* args, const ReplyPtr& reply);
void op_window_start_dragging(App& app, JSCValue* args, const ReplyPtr& reply);
void op_window_hide_tooltip(App& app, JSCValue* args, const ReplyPtr& reply);
// store_bridge.cpp
void op_store_write(App& app, JSCValue* args, const ReplyPtr& reply);
// backups.cpp
void op_backups_list(App& app, JSCValue* args, const ReplyPtr& reply);
void op_backups_restore(App& app, JSCValue* args, const ReplyPtr& reply);
void op_backups_before_import(App& app, JSCValue* args, const ReplyPtr& reply);
void op_backups_read(App& app, JSCValue* args, const ReplyPtr& reply);
void op_store_notice_shown(App& app, JSCValue* args, const ReplyPtr& reply);

struct Operation {
    std::string_view name;
    Handler handler;
};

inline constexpr std::array kOperations = {
    Operation{"shell.open", op_shell_open},
    Operation{"dialog.save", op_dialog_save},
    Operation{"fs.writeTextFile", op_write_text_file},
    Operation{"window.minimize", op_window_minimize},
    Operation{"window.maximize", op_window_maximize},
    Operation{"window.unmaximize", op_window_unmaximize},
    Operation{"window.isMaximized", op_window_is_maximized},
    Operation{"window.close", op_window_close},
    Operation{"window.startDragging", op_window_start_dragging},
    Operation{"window.hideTooltip", op_window_hide_tooltip},
    Operation{"store.write", op_store_write},
    Operation{"backups.list", op_backups_list},
    Operation{"backups.restore", op_backups_restore},
    Operation{"backups.beforeImport", op_backups_before_import},
    Operation{"backups.read", op_backups_read},
    Operation{"store.noticeShown", op_store_notice_shown},
};

// The table's row for `name`, or nullptr when the page may not ask for it.
constexpr const Operation* granted_operation(std::string_view name) {
    for (const auto& operation : kOperations)
        if (operation.name == name) return &operation;
    return nullptr;
}

// A second row of the same name could never be reached.
constexpr bool names_are_unique() {
    for (const auto& operation : kOperations)
        if (granted_operation(operation.name) != &operation) return false;
    return true;
}
static_assert(names_are_unique(), "an operation is listed twice");

}  // namespace zv
