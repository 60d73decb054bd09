// The world pool: a shared tank on the maker's service where players show
// their drawn fish and like each other's. This page side sends a drawn fish
// (submit), keeps the records of what was sent, and watches their likes,
// which the studio turns into typing progress. The parts live in
// world-pool/.
export { poolPlayerId } from './world-pool/player-id.js';
export { POOL_RECORD_LIMIT, readSubmittedPoolFish, recordPoolSubmission } from './world-pool/records.js';
export { POOL_IMAGE_H, POOL_IMAGE_W, poolImageRect, renderPoolImage } from './world-pool/image.js';
export { POOL_SUBMIT_TIMEOUT_MS, submitPoolFish, submittedPoolId } from './world-pool/submit.js';
export { POOL_LIST_TIMEOUT_MS, fetchPoolList, poolRowsOf } from './world-pool/list.js';
export { POOL_BONUS_MAX, poolBonusKeys, tallyPoolLikes } from './world-pool/likes.js';
export { POOL_CHECK_EVERY_MS, POOL_FIRST_CHECK_MS, createPoolFeedbackMonitor } from './world-pool/monitor.js';
