// Shared helpers of the engine tests: a recorder for message boxes and
// warning callbacks, and a fixture that ends every session it started.
#pragma once

#include <gtest/gtest.h>
#include <vn/vnrdbms.h>
#include <win/platform.h>
#include <win/user.h>

#include <string>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/core/session.h"

namespace vn::engine::testing {

struct Box {
    std::string text;
    std::string caption;
    UINT style;
};

inline std::vector<Box>& Boxes() {
    static std::vector<Box> boxes;
    return boxes;
}

inline int RecordBox(HWND, const char* text, const char* caption, UINT style) {
    Boxes().push_back({text ? text : "<null>", caption ? caption : "<null>", style});
    return IDOK;
}

inline std::vector<std::string>& Warnings() {
    static std::vector<std::string> warnings;
    return warnings;
}

inline void RecordWarning(const char* text) { Warnings().push_back(text ? text : "<null>"); }

constexpr UINT kErrorBoxStyle = MB_TASKMODAL | MB_ICONHAND;

// The error text of several messages: CR LF, 47 "-", CR LF between them.
inline std::string Joined(const std::vector<std::string>& messages) {
    std::string text;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (i > 0) text += "\r\n-----------------------------------------------\r\n";
        text += messages[i];
    }
    return text;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Boxes().clear();
        Warnings().clear();
        PlatformSetMessageBoxResponder(&RecordBox);
        sessionsBefore_ = Engine().sessions.Count();
    }

    void TearDown() override {
        for (UserHandle user : started_) DB_EXIT(user);
        EXPECT_EQ(Engine().sessions.Count(), sessionsBefore_) << "a session was left behind";
        PlatformSetMessageBoxResponder(nullptr);
    }

    // A session that the fixture ends; fails the test when DB_INIT does.
    UserHandle Start(const char* id) {
        UserHandle user = DB_INIT(id, 0);
        EXPECT_NE(user, 0) << "DB_INIT(" << id << ")";
        if (user) started_.push_back(user);
        return user;
    }

    SessionRecord& Session(UserHandle user) {
        SessionRecord* session = FindSession(user);
        EXPECT_NE(session, nullptr);
        static SessionRecord none;
        return session ? *session : none;
    }

private:
    std::vector<UserHandle> started_;
    uint16_t sessionsBefore_ = 0;
};

}  // namespace vn::engine::testing
