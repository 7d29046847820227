/** The page's monotonic clock in milliseconds, the one that measures frame and event times. */
export type Clock = () => number;

export const monotonicNow: Clock = () => performance.now();
