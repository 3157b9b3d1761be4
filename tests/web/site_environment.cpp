/*
 * Registers the account setup with GoogleTest before main runs any test.
 */
#include "tests/web/reference_site.h"

namespace {

const auto* const environment = ::testing::AddGlobalTestEnvironment(new ReferenceSiteEnvironment);

}  // namespace
