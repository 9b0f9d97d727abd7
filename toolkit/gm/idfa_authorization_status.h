// The tracking authorization status the GM client publishes; 0 to 3 are the platform's values.
#pragma once

enum class IDFAAuthorizationStatus {
    NotNecessary = -1,
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    Authorized = 3
};
