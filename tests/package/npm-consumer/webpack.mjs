// webpack 5 with nothing but the entry and the output folder: the engine's worker and files must
// come along by themselves. Usage: node webpack.mjs OUTDIR [ENTRY, default ./main.js]
import path from 'node:path';
import webpack from 'webpack';

const compiler = webpack({
  mode: 'production',
  entry: process.argv[3] ?? './main.js',
  output: { path: path.resolve(process.argv[2]) },
});
compiler.run((error, stats) => {
  if (error || stats.hasErrors() || stats.hasWarnings()) {
    console.error(error?.message ?? stats.toString({ all: false, errors: true, warnings: true }));
    process.exitCode = 1;
  }
  compiler.close(() => {});
});
