// A scenario file (the language of album-sim --script) run in the page on a
// fresh board, each line shown as it runs, then the result.
const State = { None: 0, Running: 1, Finished: 2, Quit: 3, Failed: 4 };
const $ = (id) => document.getElementById(id);

export class ScenarioView {
  constructor(page) {
    this.page = page;
    this.running = false;
    this.count = 0;
  }

  run(name, text) {
    const page = this.page;
    const fs = page.module.FS;
    // Each run in a folder of its own, the working one, so that messages
    // name the file as the person knows it and its screenshots land there.
    this.dir = `/scenario-${++this.count}`;
    fs.mkdir(this.dir);
    fs.chdir(this.dir);
    const file = name.replace(/[^A-Za-z0-9._-]/g, '_').replace(/^\.+/, '_') || 'scenario.txt';
    fs.writeFile(file, text);
    // Its messages name the file and line (FILE:LINE: ...).  One that does
    // not parse leaves the board running as it was.
    const parseError = page.module.PageBoard.checkScenario(file);
    if (parseError) {
      page.say(parseError, true);
      return;
    }
    // A scenario starts from reset, with the touchscreen calibrated for it
    // (as album-sim --headless --script does).
    $('auto-calibrate').checked = true;
    const restartError = page.restart();
    if (restartError) {
      page.say(`The board did not restart for ${name}: ${restartError}`, true);
      return;
    }
    const error = page.board.startScenario(file);
    if (error) {
      page.say(error, true);
      return;
    }
    page.halted = false;
    if (page.paused) page.togglePause();
    page.say(`Running the scenario ${name}.`);
    $('scenario').hidden = false;
    $('scenario-name').textContent = name;
    this.setResult('running', '');
    const list = $('scenario-lines');
    list.textContent = '';
    this.items = text.split('\n').map((line) => {
      const li = document.createElement('li');
      li.textContent = line;
      if (/^\s*(#|$)/.test(line)) li.className = 'comment';
      list.appendChild(li);
      return li;
    });
    this.running = true;
    this.current = 0;
  }

  setResult(text, className) {
    $('scenario-result').textContent = text;
    $('scenario-result').className = className;
    document.body.dataset.scenario = text;
  }

  mark(line, className) {
    if (this.current) this.items[this.current - 1]?.classList.remove('current');
    this.current = line;
    if (line) {
      const li = this.items[line - 1];
      li?.classList.add(className);
      li?.scrollIntoView({ block: 'nearest' });
    }
  }

  // The screenshots the scenario took, as links to save them.
  offerScreenshots() {
    const fs = this.page.module.FS;
    const list = $('scenario-shots');
    list.textContent = '';
    for (const name of fs.readdir(this.dir).filter((n) => n.endsWith('.png'))) {
      const a = document.createElement('a');
      a.href = URL.createObjectURL(new Blob([fs.readFile(`${this.dir}/${name}`)], { type: 'image/png' }));
      a.download = name;
      a.textContent = name;
      const li = document.createElement('li');
      li.appendChild(a);
      list.appendChild(li);
    }
  }

  update() {
    if (!this.running) return;
    const board = this.page.board;
    const state = board.scenarioState();
    if (state === State.Running) {
      const line = board.scenarioLine();
      if (line !== this.current) this.mark(line, 'current');
      return;
    }
    this.running = false;
    this.offerScreenshots();
    if (state === State.Failed) {
      this.mark(this.current, 'failed');
      this.setResult('failed', 'failed');
      this.page.say(board.scenarioMessage(), true);
    } else {
      this.mark(0);
      this.setResult(state === State.Quit ? 'quit' : 'passed', 'passed');
      this.page.say('The scenario ran to its end.');
    }
  }
}
