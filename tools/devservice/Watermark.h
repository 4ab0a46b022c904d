#pragma once

#include <string>

#include "support/ServiceJson.h"

namespace Halvoren::DevService {

// A forensic watermark for one viewer: a small translucent PNG whose cells spell the account's ID
// in bits, valid for an hour.
Test::ServiceJson::Watermark MakeWatermark(const std::string& accountId);

} // namespace Halvoren::DevService
