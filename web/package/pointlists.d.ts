// The programs as WebAssembly, for JavaScript and TypeScript: each run as
// a process of its own would be, on a working directory held in memory.
// The module itself is pointlists.js, which says the same at its top.

/** Stands for an empty directory among a run's files, in and out. */
export declare const directory: unique symbol;
export type Directory = typeof directory;

/** A file's bytes, or a directory. */
export type Entry = Uint8Array | Directory;

/** The programs of the package's module, programs.wasm. */
export type ProgramName = "pelvane2" | "tarvel" | "tarvelw" | "pointplot";

export interface RunOptions {
  /**
   * The working directory before the run and nothing else, by name; a
   * name with slashes is a file in a directory below, made on the way.
   */
  files?: Readonly<Record<string, Entry>> | ReadonlyMap<string, Entry>;
  /** The arguments after the program's name; none by default. */
  args?: readonly string[];
  /**
   * Shows tarvelw's report in a box of the caller's, after the run; the
   * run's promise settles only once the promise returned (if any) does.
   * Without it tarvelw writes "Error: " and the text on standard error.
   */
  showMessageBox?: ((caption: string, text: string) => void | Promise<unknown>) | null;
}

export interface MessageBox {
  /** "Error". */
  caption: string;
  /** The 29 characters "Runtime error NNN at LLLLLLLL". */
  text: string;
}

export interface RunResult {
  /** 0 after a complete run, the error number after a stop or a trap. */
  exitStatus: number;
  /**
   * The whole working directory after the run, in order of name; entries
   * below a directory by their path from the working directory.
   */
  files: Map<string, Entry>;
  /** The exact bytes, the console report's zero byte and CR LF included. */
  stdout: Uint8Array;
  stderr: Uint8Array;
  /** tarvelw's report, when it was shown through showMessageBox. */
  messageBox: MessageBox | null;
}

/**
 * Runs a program of the package by name, or the program of a module given
 * by URL (named by its file: a link tarvel.wasm to programs.wasm runs
 * tarvel). The module is fetched and compiled once, on its first run.
 */
export declare function run(program: ProgramName | URL | string, options?: RunOptions): Promise<RunResult>;

/** The run frame's report text, "Runtime error NNN at LLLLLLLL". */
export declare function reportText(number: number, location: number): string;
