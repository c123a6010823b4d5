// The program starts its own quote gateway when nothing serves its loopback address, and the
// gateway ends with the program: the build's program folder, sources faked on loopback.
#include "GatewayScenarios.h"

namespace quotelark::e2e {
namespace {

TEST(GatewayStartTest, ProgramStartsItsGatewayRestartsItAndEndsIt) {
    ProgramStartsItsGatewayAndEndsIt({});
}

TEST(GatewayStartTest, WithoutSourcesErrorsShowSoonAndACrashEndsTheGateway) {
    WithoutSourcesErrorsShowSoonAndASignalEndsBoth({}, SIGKILL);
}

TEST(GatewayStartTest, WithoutSourcesErrorsShowSoonAndSigtermEndsTheGateway) {
    WithoutSourcesErrorsShowSoonAndASignalEndsBoth({}, SIGTERM);
}

}  // namespace
}  // namespace quotelark::e2e
