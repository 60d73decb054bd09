// The feeding's limits and times, and the two pace factors the school's
// feeding pace reads.
export const FOOD_LIMIT = 28;
export const FX_LIMIT = 96;
export const REST_TIME = 12;
export const BOOST_TIME = 2.6;
export const FEED_SPEED = 1.55;
export const HAPPY_SPEED = 1.08;

// What a point of the feed cloud is.
export const KIND_PELLET = 0;
export const KIND_BUBBLE = 1;
export const KIND_SPARK = 2;

// A generator's number between a and b.
export const between = (rng, a, b) => a + (b - a) * rng();
