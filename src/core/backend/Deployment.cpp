/*
 * Holds the table that assigns an identity-service domain and client ID to each kind of backend
 * host. Production is matched by its exact host, the others by suffix.
 */
#include "backend/Deployment.h"

#include "config/ConnectionInfo.h"

namespace Halvoren::Backend {

const std::vector<Auth0Environment>& GetAuth0Environments()
{
    // Built once, on the first call, so the returned reference stays valid afterwards. The leading
    // dot in each suffix makes it match whole labels: a host label "myqa" does not count as "qa".
    static const std::vector<Auth0Environment> environments = {
        {"production", Configuration::DefaultServerHostname, {}, "login.halvoren.studio",
         "Auth0ClientID.Production", "Wd5nJq9TbKx3ReMv7YsGc2PhZu8LfA4i"},
        {"staging", {}, ".staging.halvoren.studio", "login-staging.halvoren.studio",
         "Auth0ClientID.Staging", "Qm7wXe2RtYb9UzKp4HsLd6VgNc1JfA8q"},
        {"QA", {}, ".qa.halvoren.studio", "login-qa.halvoren.studio", "Auth0ClientID.QA",
         "Zt4kGv8PnWq2LxRc6YbHs9MdTf3JuE5a"},
        {"development", {}, ".dev.halvoren.studio", "login-dev.halvoren.studio",
         "Auth0ClientID.Development", "Hy6cVr1BmXs8QeKw3ZdNp7GtLa2UjF9o"},
    };
    return environments;
}

} // namespace Halvoren::Backend
