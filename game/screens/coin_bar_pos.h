// Where the coin counter has last been slid to.
#pragma once

enum class CoinBarPos { None = 0, CoinBarLeft = 1, CoinBarRight = 2 };
