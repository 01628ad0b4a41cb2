// What every operation handler works with: the answer it gives the page and
// the readers for its arguments. The dispatcher in bridge.cpp reads the
// request and hands it to the handler named in operations.hpp.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

namespace zv {

// An answer that may be given after the handler has returned (the save
// dialog answers from its response signal).
class Reply {
public:
    Reply(WebKitScriptMessageReply* reply, JSCContext* ctx)
        : reply_(webkit_script_message_reply_ref(reply)), ctx_(JSC_CONTEXT(g_object_ref(ctx))) {}
    ~Reply() {
        webkit_script_message_reply_unref(reply_);
        g_object_unref(ctx_);
    }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;

    void null() { give(jsc_value_new_null(ctx_)); }
    void boolean(bool b) { give(jsc_value_new_boolean(ctx_, b)); }
    // Handed over as a string value, never as source: nothing in it can run.
    void string(const std::string& s) { give(jsc_value_new_string(ctx_, s.c_str())); }
    void error(std::string_view op, std::string_view reason) {
        std::string message = std::string(op) + ": " + std::string(reason);
        webkit_script_message_reply_return_error_message(reply_, message.c_str());
    }

private:
    void give(JSCValue* value) {
        webkit_script_message_reply_return_value(reply_, value);
        g_object_unref(value);
    }
    WebKitScriptMessageReply* reply_;
    JSCContext* ctx_;
};

using ReplyPtr = std::shared_ptr<Reply>;

// --- reading the arguments ---------------------------------------------------------
// `args` is nullptr when the request carried none; every reader copes with that.

struct Field {
    bool present = false;
    bool ok = true;
    std::string value;    // the whole string as UTF-8, NUL characters included
    std::string problem;  // why not ok: "must be a string", "holds an unpaired surrogate"
};

// A new reference the caller unrefs, or nullptr when `object` is no object.
JSCValue* property(JSCValue* object, const char* name);
bool is_absent(JSCValue* v);
std::string to_std_string(JSCValue* v);
// A string field; `ok` false when present but not a string, or when the
// string holds half a surrogate pair (it has no UTF-8 form).
Field string_field(JSCValue* args, const char* name);
// The same rule for a value already in hand.
Field string_value(JSCValue* v);

}  // namespace zv
