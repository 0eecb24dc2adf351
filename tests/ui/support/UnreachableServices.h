#pragma once

#include "processor/services/ServiceSettings.h"

namespace quillbeat::testing
{
// Services on a closed local port: a window's automatic update check reaches nobody.
inline ServiceSettings unreachableServices ()
{
    ServiceSettings services;
    services.scheme = "http";
    services.releaseServiceHost = "127.0.0.1:9";
    services.webSiteHost = "127.0.0.1:9";
    return services;
}
} // namespace quillbeat::testing
