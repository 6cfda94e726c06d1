// A stand-in for the desktop shell across several pages: every page of the context gets
// the shell's page channel (window.__velmoraShell) with its own window label, and the
// requests of all pages meet here. Events follow the shell's delivery rule (to every
// window, or addressed to a label and taken by listeners for any target or that label);
// "window.create" opens a new page on the address with the new label; the save dialog
// answers with `dialogAnswer`; commands are recorded.

export async function shellHub(browser, baseUrl, { screen, viewport = { width: 1280, height: 800 } } = {}) {
  const context = await browser.newContext({ viewport, screen, acceptDownloads: true });
  const hub = {
    context,
    windows: new Map(), // label → page
    created: [], // window.create arguments
    titles: new Map(), // label → last native title
    commands: [], // { cmd, args } of invoke
    dialogs: [], // dialog.save arguments
    emitted: [], // { event, payload, target }
    listeners: new Map(), // id → { label, event, target }
    errors: [],
    dialogAnswer: null,
    failCreate: null, // an error text: the next window.create fails with it
    silenced: new Set(), // event names that pages emit but that are never delivered
    listenerCount(label, event) {
      return [...this.listeners.values()].filter((l) => l.label === label && l.event === event).length;
    },
    async open(label, address) {
      const page = await context.newPage();
      page.on('pageerror', (e) => hub.errors.push(`${label}: ${e.message}`));
      await page.addInitScript((own) => {
        window.__velmoraShell = {
          label: own,
          connect(receive) {
            window.__hubReceive = receive;
          },
          post(text, binary) {
            window.__hubPost(text, binary ?? null);
          },
        };
      }, label);
      // A window whose page is loaded again loses its listeners, as in the shell.
      page.on('framenavigated', (frame) => {
        if (frame === page.mainFrame()) hub.forget(label);
      });
      page.on('close', () => {
        hub.forget(label);
        hub.windows.delete(label);
      });
      hub.windows.set(label, page);
      await page.goto(baseUrl + address, { waitUntil: 'commit' });
      return page;
    },
    forget(label) {
      for (const [id, l] of this.listeners) if (l.label === label) this.listeners.delete(id);
    },
    /** Sends an event as the shell would, from outside any page. */
    emit(event, payload, target = null) {
      deliverEvent(event, payload, target);
    },
  };
  let nextListener = 1;

  const send = (label, message) => {
    const page = hub.windows.get(label);
    if (!page) return;
    page.evaluate((m) => window.__hubReceive?.(m), message).catch(() => {});
  };

  function deliverEvent(event, payload, target) {
    hub.emitted.push({ event, payload, target });
    const byWindow = new Map();
    for (const [id, l] of hub.listeners) {
      if (l.event !== event) continue;
      if (target !== null && l.target !== null && l.target !== target) continue;
      if (!byWindow.has(l.label)) byWindow.set(l.label, []);
      byWindow.get(l.label).push(id);
    }
    for (const [label, ids] of byWindow) send(label, { kind: 'event', event, payload, target, listeners: ids });
  }

  async function handle(label, text, beside) {
    const message = JSON.parse(text);
    const args = { ...(message.args ?? {}) };
    // Byte arrays come as base64, in the message or beside it (this stand-in takes no uploads).
    for (const [key, b64] of Object.entries({ ...(message.binary ?? {}), ...(beside ?? {}) })) {
      args[key] = Buffer.from(b64, 'base64');
    }
    const reply = (ok, value) => send(label, { kind: 'reply', id: message.id, ok, ...(ok ? { value } : { error: value }) });
    switch (message.op) {
      case 'event.listen': {
        const id = nextListener++;
        hub.listeners.set(id, { label, event: args.event, target: args.target ?? null });
        return reply(true, id);
      }
      case 'event.unlisten':
        hub.listeners.delete(args.id);
        return reply(true, null);
      case 'event.emit':
        reply(true, null);
        if (hub.silenced.has(args.event)) return undefined;
        return deliverEvent(args.event, args.payload, null);
      case 'event.emitTo':
        reply(true, null);
        return deliverEvent(args.event, args.payload, args.target);
      case 'window.create': {
        hub.created.push(args);
        if (hub.failCreate) {
          const error = hub.failCreate;
          hub.failCreate = null;
          return reply(false, error);
        }
        if (hub.windows.has(args.label)) return reply(false, `a window labelled ${args.label} exists`);
        await hub.open(args.label, args.url);
        return reply(true, null);
      }
      case 'window.list':
        return reply(true, [...hub.windows.keys()]);
      case 'window.setTitle':
        hub.titles.set(label, args.title);
        return reply(true, null);
      case 'dialog.save':
        hub.dialogs.push(args);
        return reply(true, typeof hub.dialogAnswer === 'function' ? hub.dialogAnswer(args) : hub.dialogAnswer);
      case 'invoke':
        hub.commands.push({ cmd: message.cmd, args });
        return reply(true, null);
      default:
        return reply(false, `unknown request ${message.op}`);
    }
  }

  await context.exposeBinding('__hubPost', ({ page }, text, beside) => {
    const label = [...hub.windows].find(([, p]) => p === page)?.[0];
    if (label) handle(label, text, beside).catch((e) => hub.errors.push(String(e)));
  });
  return hub;
}
