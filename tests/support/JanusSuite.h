#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "support/JanusServer.h"

namespace Halvoren::Test {

// One Janus for every case of a GoogleTest suite: started before the first case, stopped after the
// last. Every case checks that it runs, because a failed assertion in SetUpTestSuite only marks the
// cases skipped. Suite is the deriving fixture (each suite gets its own server), Base the GoogleTest
// fixture kind; a suite that needs other options starts the server itself with StartServer.
template <class Suite, class Base = testing::Test>
class JanusSuite : public Base {
protected:
    static void SetUpTestSuite() { StartServer({}); }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(server && server->IsRunning()) << "Janus did not start\n" << (server ? server->LogText() : "");
    }

    static bool StartServer(JanusServer::Options options)
    {
        server = std::make_unique<JanusServer>(std::move(options));
        return server->Start();
    }

    static inline std::unique_ptr<JanusServer> server;
};

} // namespace Halvoren::Test
