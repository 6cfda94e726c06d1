// Work a page puts off until it is idle. Where the browser has requestIdleCallback
// (Chromium) the work runs in its idle time; WebKit has none, so there it runs once the
// next frame has been produced, never inside the frames that show what the page has just
// changed. A page whose frames stop (a hidden window) runs it after `timeout` ms anyway.
export function whenIdle(run, { delay = 0, timeout = 2000 } = {}) {
  const idle = () => {
    if (typeof requestIdleCallback === 'function') {
      requestIdleCallback(run, { timeout });
      return;
    }
    let done = false;
    const once = () => {
      if (done) return;
      done = true;
      run();
    };
    requestAnimationFrame(() => setTimeout(once, 0));
    setTimeout(once, timeout);
  };
  if (delay > 0) setTimeout(idle, delay);
  else idle();
}
