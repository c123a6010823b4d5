#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/SharedState.h"

namespace quotelark {

// The refresh minutes of a refresh text: tabs removed, blanks around the number allowed, a
// fraction rounded to the nearest whole number (halves to the even one); the empty text is 0.
// nullopt when the text is not a number or the minutes lie outside -32768 to 32767.
std::optional<std::int16_t> RefreshMinutes(std::string_view refreshText);

// The refresh cycle, advanced once a minute by the controller's timer. A share whose refresh
// minutes (field 3 of its entry) equal the minute count is updated; the count starts again
// after the largest refresh minutes of the list. An entry without a usable refresh field is
// never due.
class RefreshScheduler {
  public:
    explicit RefreshScheduler(SharedState& state);

    void Tick(std::vector<std::string>& lstshares,
              const std::function<void(std::int16_t)>& updateShare);

  private:
    SharedState& state_;
    bool ticking_ = false;
};

}  // namespace quotelark
