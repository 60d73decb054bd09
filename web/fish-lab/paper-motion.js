// The sheet presentation of a drawn fish: the drawing always faces the eye,
// mirrors when the fish reverses on screen, carries the tail beat in 49
// columns and is fitted inside the tank and clear of the decor. Also the
// pointer reactions (flee a moving cursor, look at a resting one, flinch).
// Each step is a part of paper-motion/; this module is the one importers use.
export { cameraBasis, orient } from './paper-motion/camera-basis.js';
export { SHEET_ROLES } from './paper-motion/common.js';
export { fitPaper } from './paper-motion/fit.js';
export { chooseObserver, pointerOffset } from './paper-motion/pointer.js';
export { updatePointer } from './paper-motion/pointer-reaction.js';
export { makePaperPose } from './paper-motion/pose.js';
export { paperSafety } from './paper-motion/safety.js';
export { updatePaper } from './paper-motion/sheet-motion.js';
export { paperPoint } from './paper-motion/sheet-points.js';
export { triangleMeetsBox } from './paper-motion/triangle-box.js';
export { prepareTurn } from './paper-motion/turn.js';
