#pragma once
// The in-app review request. Ends in every case; whether a review card was shown is not known.
#include "engine/loop/Routine.h"

namespace engine::sdk {
class ReviewSdk;
}

namespace Orvell {

class StoreReview {
public:
    // review may be null: the request then ends at once with a logged error.
    static engine::Routine CoRequestReview(engine::sdk::ReviewSdk* review);
};

}  // namespace Orvell
