// On Windows the read-only attribute binds administrators too: there is no
// privilege the checks need to give up.
#include "support/unprivileged.h"

void as_unprivileged_user(const std::filesystem::path&, const std::function<void()>& checks) {
    checks();
}
