// A drop zone like the main window's: records the files that reach its drop handler.
export function mountDropZone(parent, drops) {
  parent.insertAdjacentHTML('beforeend', '<div id="drop-zone">拖放 .xlsx 文件到这里</div><ul id="dropped"></ul>');
  const zone = document.getElementById('drop-zone');
  zone.addEventListener('dragover', (e) => {
    e.preventDefault();
    zone.classList.add('over');
  });
  zone.addEventListener('dragleave', () => zone.classList.remove('over'));
  zone.addEventListener('drop', async (e) => {
    e.preventDefault();
    zone.classList.remove('over');
    const entry = { types: [...(e.dataTransfer?.types ?? [])], files: [] };
    for (const f of [...(e.dataTransfer?.files ?? [])]) {
      const bytes = new Uint8Array(await f.arrayBuffer());
      entry.files.push({ name: f.name, size: f.size, head: [...bytes.slice(0, 4)] });
    }
    drops.push(entry);
    document.getElementById('dropped').insertAdjacentHTML(
      'beforeend',
      `<li>${entry.files.map((f) => `${f.name} (${f.size} bytes)`).join(', ') || 'no files'}</li>`,
    );
  });
}
